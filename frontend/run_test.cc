/*
 * Runs the command in-process and checks its exit status, both outputs and the number of
 * retrievals. RunWith keeps the outputs in memory and scripts the answer; RunWritingTo puts a file
 * descriptor behind standard output, so that real write errors show. The tests of exhausted memory
 * call RunQuorvant themselves, because their retrieval writes to the output stream or draws on the
 * memory resource it is handed. The last test covers how environment entries become an
 * Environment.
 */
#include "frontend/run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory_resource>
#include <new>
#include <vector>

#include "quotes/answer_envelope.h"

namespace quorvant {
namespace {

const AuthorContacts kContacts{"https://example.org", "12345", "me@example.org"};

// One in-process run against a scripted retrieval.
struct RunResult {
  // No test expects -1, so a result that was never filled in cannot pass.
  int status = -1;
  std::string out;
  std::string err;
  int retrievals = 0;
};

RunResult RunWith(std::vector<std::string> args, LatestQuotes answer) {
  RunResult run;
  MemoryStream out;
  MemoryStream err;
  // The program name goes first, as in argv, so the tests list just what follows it.
  args.insert(args.begin(), "quorvant");
  const QuoteSource retrieve_quotes = [&](std::pmr::memory_resource&) {
    ++run.retrievals;
    return answer;
  };
  run.status = RunQuorvant({args, {}, out, err}, kContacts, retrieve_quotes);
  run.out = out.text();
  run.err = err.text();
  return run;
}

// The text holds no line feed of its own, which the one-line check of the failed retrieval relies
// on. Tests that expect no retrieval use it too: a retrieval would then show in the count.
const LatestQuotes kFailure{{}, "Post \"https://h/exchanges/ns/getLatest\": timeout"};

TEST(RunQuorvantTest, BannerSendsNoRequest) {
  const RunResult run = RunWith({"-author"}, kFailure);
  EXPECT_EQ(run.status, 0);
  // rfind with position 0 looks at the start of the text alone, so this is a prefix test.
  EXPECT_EQ(run.out.rfind("welcome to our website https://example.org\n", 0), 0u);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.retrievals, 0);
}

TEST(RunQuorvantTest, HelpAndOptionErrorsEndBeforeAnyRetrieval) {
  const std::string usage = "Usage of quorvant:\n  -author\n    \t\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Usage goes to standard error even for -h, which still counts as success. In the last case
  // -author is valid, yet no banner may appear: the bad option after it must be found before
  // anything is printed.
  const Case cases[] = {
      {{"-h"}, 0, usage},
      {{"-x"}, 2, "flag provided but not defined: -x\n" + usage},
      {{"-author=yes"}, 2, "invalid boolean value \"yes\" for -author: parse error\n" + usage},
      {{"-author", "-x"}, 2, "flag provided but not defined: -x\n" + usage},
  };
  for (const Case& c : cases) {
    const RunResult run = RunWith(c.args, kFailure);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    EXPECT_EQ(run.retrievals, 0) << c.args[0];
  }
}

TEST(RunQuorvantTest, FailedRetrievalWritesOneErrorLineAndExitsWithOne) {
  // An explicit false asks for the table as if the option were absent, and the positional argument
  // does not stop the run.
  const RunResult run = RunWith({"-author=false", "ignored"}, kFailure);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.retrievals, 1);
  const std::string message = "获取工商银行牌价错误：" + *kFailure.error + "\r\n";
  // The line holds more than the message, so its tail is compared. Without this check a shorter
  // text would make the subtraction below wrap around and substr throw.
  ASSERT_GT(run.err.size(), message.size());
  EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
  // The first line feed is also the last byte, so there is exactly one line.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
}

TEST(RunQuorvantTest, SuccessPrintsTheTableAndTheNotes) {
  // No quotes and no error is still a success: the frame, the heading and the notes are drawn.
  const RunResult run = RunWith({}, LatestQuotes{});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.rfind("+------+", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("| 币种 | 缩写 |"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("为准。\n")) << run.out;
}

// A run whose standard output is fd, gathered in a buffer of buffer_size bytes (none for 0).
RunResult RunWritingTo(int fd, const std::vector<std::string>& args, std::size_t buffer_size = 0) {
  RunResult run;
  // The stream writes nothing when it is destroyed, so bytes still gathered reach fd only if the
  // run flushes them.
  FileDescriptorStream out(fd, buffer_size);
  MemoryStream err;
  const QuoteSource retrieve_quotes = [](std::pmr::memory_resource&) { return LatestQuotes{}; };
  run.status = RunQuorvant({args, {}, out, err}, kContacts, retrieve_quotes);
  run.err = err.text();
  return run;
}

TEST(RunQuorvantTest, AFailedWriteIsNoSuccess) {
  // Each write to this device fails with ENOSPC, the error named in the expected message.
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // One argument draws the table, two print the banner; both must notice the failure. The error
  // line begins with the program name given here.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"q"}, {"q", "-author"}}) {
    // A gathering stream fails only when the run hands its output on at the end.
    for (const std::size_t buffer_size : {std::size_t{0}, std::size_t{1} << 16}) {
      const RunResult run = RunWritingTo(full, args, buffer_size);
      EXPECT_EQ(run.status, 1) << args.size() << " " << buffer_size;
      EXPECT_EQ(run.err, "q: could not write standard output: No space left on device\n");
    }
  }
  close(full);

  // A reader that went away ends the run quietly (here, where the signal is ignored).
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  // With the read end closed, a write raises SIGPIPE, which would kill the test process by
  // default. Ignored, it leaves the write to fail with EPIPE.
  const auto old_handler = signal(SIGPIPE, SIG_IGN);
  const RunResult run = RunWritingTo(ends[1], {"q"});
  signal(SIGPIPE, old_handler);
  close(ends[1]);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
}

// Running out of memory, or past the answer's budget, after something was written: the run ends
// with its one line and drops what the output still gathers.
TEST(RunQuorvantTest, RunningOutOfMemoryOrPastTheBudgetEndsWithOneErrorLineAndDropsTheOutput) {
  const struct {
    void (*fail)();
    std::string message;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "out of memory"},
      {[] { throw AnswerTooLarge::BudgetExceeded(kAnswerBudgetBytes); },
       "the answer is too large: decoding and drawing it would take more than 100 MiB of memory"},
  };
  for (const auto& c : cases) {
    int ends[2];
    // Non-blocking, so that reading the empty pipe below returns -1 instead of waiting.
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    MemoryStream err;
    {
      FileDescriptorStream out(ends[1], std::size_t{1} << 16);
      const QuoteSource retrieve_quotes = [&](std::pmr::memory_resource&) -> LatestQuotes {
        // These 29 bytes stay in the 65536-byte buffer, so the run can still drop them when the
        // retrieval throws.
        out.Write("+------+ the table had begun\n");
        c.fail();
        return {};
      };
      EXPECT_EQ(RunQuorvant({{"q"}, {}, out, err}, kContacts, retrieve_quotes), 1);
      out.Flush();  // what the run left gathered, if anything, goes out now
    }
    char got[64];
    // The write end must still be open here: once it is closed, an empty pipe reads as 0, not -1.
    EXPECT_EQ(read(ends[0], got, sizeof got), -1) << c.message;  // nothing was written
    close(ends[0]);
    close(ends[1]);
    EXPECT_TRUE(err.text().ends_with("获取工商银行牌价错误：" + c.message + "\r\n")) << err.text();
    EXPECT_EQ(err.text().find('\n'), err.text().size() - 1) << c.message;
  }
}

// Whatever takes the answer past its budget, the retrieval or the table, the run says so in one
// line and writes nothing of the table.
TEST(RunQuorvantTest, AnAnswerPastItsMemoryBudgetEndsWithOneErrorLineAndNothingWritten) {
  const std::vector<QuoteSource> sources = {
      [](std::pmr::memory_resource& memory) -> LatestQuotes {
        // One byte more than the whole budget, 104857601 against 104857600, so the allocation
        // throws before the return is reached.
        std::pmr::vector<char> decoded(kAnswerBudgetBytes + 1, &memory);
        return {};
      },
      // Quotes that fit the budget, whose table does not.
      [](std::pmr::memory_resource& memory) {
        LatestQuotes latest{std::pmr::vector<GetLatestData>(&memory), std::nullopt};
        // The list takes about 50 MiB of the 100 and stays charged while the table is drawn, so
        // the table has only the other half.
        latest.data.resize(kAnswerBudgetBytes / 2 / sizeof(GetLatestData));
        return latest;
      },
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(RunQuorvant({{"q"}, {}, out, err}, kContacts, sources[i]), 1) << i;
    EXPECT_EQ(out.text(), "") << i;
    EXPECT_TRUE(
        err.text().ends_with("获取工商银行牌价错误：the answer is too large: decoding and "
                             "drawing it would take more than 100 MiB of memory\r\n"))
        << err.text();
    EXPECT_EQ(err.text().find('\n'), err.text().size() - 1) << i;
  }
}

TEST(EnvironmentFromTest, SplitsAtTheFirstEqualsSignAndKeepsTheFirstDefinition) {
  // EMPTY= is kept with an empty value, BROKEN has no equals sign and is left out, and the null
  // pointer ends the list.
  const char* entries[] = {"LANG=zh_CN.UTF-8", "X=a=b", "EMPTY=", "LANG=C", "BROKEN", nullptr};
  const Environment env = EnvironmentFrom(entries);
  EXPECT_EQ(env, (Environment{{"LANG", "zh_CN.UTF-8"}, {"X", "a=b"}, {"EMPTY", ""}}));
}

}  // namespace
}  // namespace quorvant
