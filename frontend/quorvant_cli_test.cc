// The built program, run as a user runs it, on the paths that need no network.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <regex>
#include <string_view>
#include <vector>

#include "testing/run_program.h"

namespace quorvant {
namespace {

ProgramResult Quorvant(std::vector<std::string> args) {
  args.insert(args.begin(), QUORVANT_BINARY);
  return RunProgram(QUORVANT_BINARY, args, {"PATH=/usr/bin:/bin"});
}

const std::string kUsage = std::string("Usage of ") + QUORVANT_BINARY + ":\n  -author\n    \t\n";

TEST(QuorvantCliTest, AuthorPrintsTheBanner) {
  for (const char* option : {"-author", "--author"}) {
    const ProgramResult run = Quorvant({option, "false"});
    const std::string rule(40, '-');
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "welcome to our website " QUORVANT_AUTHOR_URL "\n" + rule +
                           "\n软件名称：Quorvant\n腾讯扣扣：" QUORVANT_AUTHOR_QQ
                           "\n电子邮箱：" QUORVANT_AUTHOR_EMAIL "\n" +
                           rule + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(QuorvantCliTest, OptionErrorsPrintTheMessageAndUsageWithStatusTwo) {
  const std::pair<std::string, std::string> cases[] = {
      {"-x", "flag provided but not defined: -x"},
      {"-author=yes", "invalid boolean value \"yes\" for -author: parse error"},
      {"---author", "bad flag syntax: ---author"},
  };
  for (const auto& [option, message] : cases) {
    const ProgramResult run = Quorvant({option});
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_EQ(run.err, message + "\n" + kUsage) << option;
    EXPECT_EQ(run.out, "") << option;
  }
}

TEST(QuorvantCliTest, HelpPrintsOnlyTheUsage) {
  const ProgramResult run = Quorvant({"-h"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kUsage);
  EXPECT_EQ(run.out, "");
}

// As for any filter, a reader that has gone ends the program by the signal, and nothing is said.
TEST(QuorvantCliTest, AClosedPipeEndsTheProgramBySigpipe) {
  const ProgramResult run = RunProgram(QUORVANT_BINARY, {QUORVANT_BINARY, "-author"},
                                       {"PATH=/usr/bin:/bin"}, OutputReader::kGone);
  EXPECT_EQ(run.signal, SIGPIPE);
  EXPECT_EQ(run.err, "");
}

// The five seconds cover the name lookup too: a resolver that never answers holds the run no
// longer, and the bank's name is never reached.
TEST(QuorvantCliTest, EndsInTimeWhenTheResolverNeverAnswers) {
  if (!std::string_view(QUORVANT_TEST_EMULATOR).empty()) {
    GTEST_SKIP() << "the emulator would be preloaded with the shim itself";
  }
  std::vector<std::string> env = {"PATH=/usr/bin:/bin",
                                  "LD_PRELOAD=" QUORVANT_UNANSWERED_RESOLVER_SHIM};
#if defined(__SANITIZE_ADDRESS__)
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");  // the shim allocates nothing
#endif
  const auto start = std::chrono::steady_clock::now();
  const ProgramResult run = RunProgram(QUORVANT_BINARY, {QUORVANT_BINARY}, env);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(5500));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // libcurl's words, then the client's.
  EXPECT_TRUE(std::regex_search(run.err, std::regex("Resolving timed out after 50[0-9][0-9] "
                                                    "milliseconds \\(client time limit exceeded "
                                                    "while awaiting headers\\)\r\n$")))
      << run.err;
}

}  // namespace
}  // namespace quorvant
