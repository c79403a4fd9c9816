// The whole program, built for the loopback bank, fetching from a scripted stand-in and printing
// what a user sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <string_view>
#include <thread>
#include <utility>

#include "frontend/deadline.h"
#include "quotes/answer_limits.h"
#include "testing/loopback_port_lock.h"
#include "testing/read_file.h"
#include "testing/run_program.h"
#include "testing/scratch_directory.h"
#include "testing/tls_test_server.h"
#include "tools/worst_answers.h"

namespace quorvant {
namespace {

// Runs the program against a bank that answers body, in the environment given; took, when given,
// gets how long the run took, the wait for the port left out.
ProgramResult RunAgainstBank(const std::string& body, std::vector<std::string> env,
                             OutputReader output_reader = OutputReader::kCaller,
                             std::chrono::steady_clock::duration* took = nullptr) {
  const LoopbackPortLock lock(QUORVANT_LOOPBACK_PORT);
  ScriptedResponse answer;
  answer.body = body;
  const std::string dir = QUORVANT_LOOPBACK_DIR;
  TlsTestServer bank(ReadFile(dir + "/server.pem"), ReadFile(dir + "/server.key"), {answer},
                     QUORVANT_LOOPBACK_PORT);
  env.push_back("PATH=/usr/bin:/bin");
  const auto start = std::chrono::steady_clock::now();
  ProgramResult run = RunProgram(QUORVANT_LOOPBACK_BINARY, {"quorvant"}, env, output_reader);
  if (took != nullptr) *took = std::chrono::steady_clock::now() - start;
  return run;
}

// Wraps comma-separated JSON records in a successful reply. An empty string gives an empty data
// array, not a missing one.
std::string Answer(const std::string& records) {
  return R"({"code":0,"message":"success","data":[)" + records + "]}";
}

const std::string kNotes =
    "备注：\n"
    "1. 单位：人民币/100外币。\n"
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。\n";

// The two buying prices differ (710.52 and 707.68), so a mix-up of those columns would show in the
// table. The reference price 709.45 is in the record but has no column in the expected output.
const std::string kUsd =
    R"({"currencyType":"014","currencyCHName":"美元","currencyENName":"USD","reference":"709.45",)"
    R"("foreignBuy":"710.52","foreignSell":"713.35","cashBuy":"707.68","cashSell":"713.35",)"
    R"("publishDate":"2025-11-04","publishTime":"10:30:00"})";

// Each run of dashes is the widest cell of its column plus one space on either side. The time
// "2025-11-04 10:30:00" is 19 columns wide, which gives 21 dashes; 现汇买入价 is five characters of two
// columns each, which gives 12.
const std::string kQuoteRule =
    "+------+------+------------+------------+------------+------------+---------------------+\n";
// Headings are centred, and an odd space goes to the right: 发布时间 fills 8 of 19 columns, leaving 5
// spaces before it and 6 after, besides the padding.
const std::string kQuoteHeader =
    "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n";
// Values are aligned to the left, unlike the headings.
const std::string kUsdRow =
    "| 美元 | USD  | 710.52     | 707.68     | 713.35     | 713.35     | 2025-11-04 10:30:00 |\n";

// Covers the plain case: one complete record, its table and the notes, with standard error empty.
TEST(QuorvantEndToEndTest, PrintsTheQuoteTableByteForByte) {
  const ProgramResult run = RunAgainstBank(Answer(kUsd), {"TERM=xterm-256color"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kQuoteRule + kQuoteHeader + kQuoteRule + kUsdRow + kQuoteRule + kNotes);
}

// A run on a terminal gives up pushing input into it, and prints to it as to a pipe.
TEST(QuorvantEndToEndTest, PrintsTheSameTableOnATerminal) {
  const ProgramResult run =
      RunAgainstBank(Answer(kUsd), {"TERM=xterm-256color"}, OutputReader::kCallerOnATerminal);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kQuoteRule + kQuoteHeader + kQuoteRule + kUsdRow + kQuoteRule + kNotes);
}

// The TLS library writes its session keys to the file that SSLKEYLOGFILE names, opening it when
// the exchange begins: a run that has given up writing files prints the same table and writes
// no keys.
TEST(QuorvantEndToEndTest, PrintsTheSameTableWithoutWritingAnyFile) {
  if (syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) < 1) {
    GTEST_SKIP() << "no Landlock here: the run writes files as before";
  }
  const ScratchDirectory dir("quorvant-keys");
  const std::string keys = (dir.path() / "keys").string();
  const ProgramResult run = RunAgainstBank(Answer(kUsd), {"SSLKEYLOGFILE=" + keys});
  const bool written = access(keys.c_str(), F_OK) == 0;
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, kQuoteRule + kQuoteHeader + kQuoteRule + kUsdRow + kQuoteRule + kNotes);
  EXPECT_FALSE(written);
}

// Whether /proc/PID/status shows the process under a seccomp filter.
bool IsFiltered(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Seccomp:")) return line.ends_with("2");
  }
  return false;
}

// The table of this many quotes outgrows the pipe, which the test reads only once it has looked:
// the program waits in a write of the table, after the exchange, while the test looks.
TEST(QuorvantEndToEndTest, IsUnderTheNetworkFilterOnceTheAnswerIsIn) {
  // A null filter is refused as a bad address where seccomp filters exist.
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr) == 0 || errno != EFAULT) {
    GTEST_SKIP() << "no seccomp filters here: the run keeps the network as before";
  }
  constexpr int kQuotes = 5000;
  std::string records = kUsd;
  std::string rows = kUsdRow;
  for (int i = 1; i < kQuotes; ++i) {
    records += "," + kUsd;
    rows += kUsdRow;
  }
  const LoopbackPortLock lock(QUORVANT_LOOPBACK_PORT);
  ScriptedResponse answer;
  answer.body = Answer(records);
  const std::string dir = QUORVANT_LOOPBACK_DIR;
  TlsTestServer bank(ReadFile(dir + "/server.pem"), ReadFile(dir + "/server.key"), {answer},
                     QUORVANT_LOOPBACK_PORT);
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char name[] = "quorvant";
  char* args[] = {name, nullptr};
  char* env[] = {nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, QUORVANT_LOOPBACK_BINARY, &actions, nullptr, args, env);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  ASSERT_EQ(spawned, 0);
  bool filtered = false;
  for (int look = 0; look < 500 && !filtered; ++look) {
    filtered = IsFiltered(pid);
    if (!filtered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string table;
  char buffer[1 << 16];
  for (ssize_t got = 0; (got = read(out[0], buffer, sizeof buffer)) > 0;) {
    table.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(filtered);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(table, kQuoteRule + kQuoteHeader + kQuoteRule + rows + kQuoteRule + kNotes);
}

// The bound on a run's memory that the manual page states, the program and its libraries in.
constexpr long kMemoryBoundKiB = 146 << 10;

// Runs the program against a bank that gives response, its output kept only at its end, and
// holds the run to the bound.
ProgramResult RunWithinTheBound(ScriptedResponse response, std::vector<std::string> env) {
  const LoopbackPortLock lock(QUORVANT_LOOPBACK_PORT);
  const std::string dir = QUORVANT_LOOPBACK_DIR;
  TlsTestServer bank(ReadFile(dir + "/server.pem"), ReadFile(dir + "/server.key"),
                     {std::move(response)}, QUORVANT_LOOPBACK_PORT);
  env.push_back("TERM=xterm-256color");
  const ScratchDirectory scratch("quorvant-peak");
  const std::string peak_file = (scratch.path() / "peak").string();
  const auto start = std::chrono::steady_clock::now();
  ProgramResult run = RunProgram(QUORVANT_PEAK_RESIDENT_BINARY,
                                 {"peak_resident", peak_file, QUORVANT_LOOPBACK_BINARY, "quorvant"},
                                 env, OutputReader::kCallerKeepingTheEnd);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const long peak_kib = std::stol(ReadFile(peak_file));
  EXPECT_LT(peak_kib, kMemoryBoundKiB);
  std::printf("peak %.1f MiB, %.2f s, %zu bytes out\n", static_cast<double>(peak_kib) / 1024,
              took.count(), run.out_size);
  return run;
}

// The bound and the time are those of an optimised build run natively.
bool MeasuresTheBound() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#endif
  return std::string_view(QUORVANT_TEST_EMULATOR).empty();
}

class WorstAnswerTest : public ::testing::TestWithParam<std::string> {};

TEST_P(WorstAnswerTest, IsDrawnWithinTheMemoryBoundOrRefused) {
  if (!MeasuresTheBound()) GTEST_SKIP() << "the bound is that of an optimised build run natively";
  WorstAnswer answer = MakeWorstAnswer(GetParam());
  std::vector<std::string> env;
  for (const auto& [name, value] : answer.environment) env.push_back(name + "=" + value);
  ScriptedResponse response;
  response.body = std::move(answer.body);
  const ProgramResult run = RunWithinTheBound(std::move(response), env);
  if (answer.refusal.empty()) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.ends_with("为准。\n")) << run.out;
    EXPECT_LE(run.out_size, kMaxTableBytes + 1024);  // the notes besides the table
  } else {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out_size, 0u);
    EXPECT_NE(run.err.find(answer.refusal), std::string::npos) << run.err;
    EXPECT_LT(run.err.size(), 2048u);  // what it quotes of the answer is cut near a KiB
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, WorstAnswerTest, ::testing::ValuesIn(WorstAnswerNames()),
                         [](const auto& info) { return info.param; });

// libcurl keeps every line of a chunked body's trailer: the client's limit keeps the run within
// the bound however many the bank sends (10 million lines are 40 MB on the wire).
class TrailerTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TrailerTest, IsRefusedWithinTheMemoryBound) {
  if (!MeasuresTheBound()) GTEST_SKIP() << "the bound is that of an optimised build run natively";
  ScriptedResponse response;
  response.body = Answer(kUsd);
  response.trailer_lines = GetParam();
  const ProgramResult run = RunWithinTheBound(std::move(response), {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out_size, 0u);
  EXPECT_NE(run.err.find("the answer's trailer has more than 1000 lines\r\n"), std::string::npos)
      << run.err;
}

INSTANTIATE_TEST_SUITE_P(Lines, TrailerTest, ::testing::Values(3'000'000, 10'000'000));

TEST(QuorvantEndToEndTest, KeepsTheBanksOrderAndEmptyRecords) {
  // Without any publishing time the last column shrinks to its heading, 8 columns plus 2 of
  // padding, hence a rule of its own for the first two cases.
  const std::string rule =
      "+------+------+------------+------------+------------+------------+----------+\n";
  const std::string header =
      "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | 发布时间 |\n";
  // An empty array still prints the heading, closed by one rule and not two. An empty object and a
  // null each become a blank row instead of being skipped, and two equal records stay two rows.
  struct Case {
    std::string records;
    std::string table;
  };
  // The expected tables are written as they look.
  // clang-format off
  const Case cases[] = {
      {"", rule + header + rule},
      {"{}", rule + header + rule +
                 "|      |      |            |            |            |            |          |\n" +
                 rule},
      {kUsd + "," + kUsd + ",null",
       kQuoteRule + kQuoteHeader + kQuoteRule + kUsdRow + kUsdRow +
           "|      |      |            |            |            |            |                     |\n" +
           kQuoteRule},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ProgramResult run = RunAgainstBank(Answer(c.records), {});
    EXPECT_EQ(run.status, 0) << c.records;
    EXPECT_EQ(run.out, c.table + kNotes) << c.records;
    EXPECT_EQ(run.err, "") << c.records;
  }
}

// A record whose cells hold a line feed, a tab, a colour sequence and an ambiguous character.
const std::string kAwkward =
    R"json({"currencyCHName":"美元\n(现)","currencyENName":"U\tSD",)json"
    R"("foreignBuy":"\u001b[31m710.52\u001b[0m","cashBuy":"±0.5","foreignSell":"713.35",)"
    R"("cashSell":"713.35","publishDate":"2025-11-04","publishTime":"10:30:00"})";

// The awkward record's table with a tab of 8 columns; cash_buy is its fourth cell, which alone
// depends on whether ± takes one column or two.
std::string AwkwardTableWithTabOf8(const std::string& cash_buy) {
  // The second column follows from the tab: U takes 1 column, the tab 8 and SD 2, so 11 plus
  // padding makes 13 dashes. The line feed in the first cell spreads the record over two lines,
  // with the other cells blank on the second. Colour sequences count as no width, so 710.52 is
  // padded as 6 columns, and the expected line carries a reset after its last bar.
  const std::string rule =
      "+------+-------------+------------+------------+------------+------------+------------------"
      "---+\n";
  // clang-format off
  return rule +
         "| 币种 |    缩写     | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n" +
         rule +
         "| 美元 | U        SD | \x1b[31m710.52\x1b[0m     | " + cash_buy + " | 713.35     | 713.35     | 2025-11-04 10:30:00 |\x1b[0m\n"
         "| (现) |             |            |            |            |            |                     |\n" +
         rule;
  // clang-format on
}

// The price column is 10 wide. "±0.5" gets six spaces of fill where ± takes one column and five
// where it takes two, so the first two cases differ by a single space. With TABWIDTH=4 the cell
// "U\tSD" measures 1 + 4 + 2 = 7, and its column narrows to 9 dashes.
TEST(QuorvantEndToEndTest, MeasuresCellsByTheTerminalAndTheEnvironment) {
  struct Case {
    std::vector<std::string> env;
    std::string table;
  };
  // clang-format off
  const Case cases[] = {
      {{"TABWIDTH=8", "LANG=zh_CN.UTF-8", "TERM=xterm-256color"}, AwkwardTableWithTabOf8("±0.5      ")},
      // A CJK locale on a terminal not known to be modern: ± takes two columns.
      {{"TABWIDTH=8", "LANG=zh_CN.UTF-8", "TERM=vt220"}, AwkwardTableWithTabOf8("±0.5     ")},
      {{"TABWIDTH=4"},
       "+------+---------+------------+------------+------------+------------+---------------------+\n"
       "| 币种 |  缩写   | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 |      发布时间       |\n"
       "+------+---------+------------+------------+------------+------------+---------------------+\n"
       "| 美元 | U    SD | \x1b[31m710.52\x1b[0m     | ±0.5       | 713.35     | 713.35     | 2025-11-04 10:30:00 |\x1b[0m\n"
       "| (现) |         |            |            |            |            |                     |\n"
       "+------+---------+------------+------------+------------+------------+---------------------+\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const ProgramResult run = RunAgainstBank(Answer(kAwkward), c.env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.table + kNotes) << ::testing::PrintToString(c.env);
  }
}

// A reply that arrives intact but carries a code other than 0 counts as a failed retrieval, and
// the error line quotes both the code and the body.
TEST(QuorvantEndToEndTest, AFailedRetrievalWritesOneErrorLineAndExitsWithOne) {
  const std::string refused = R"({"code":1,"message":"x"})";
  const ProgramResult run = RunAgainstBank(refused, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // The pattern must match the whole of standard error, so a second line or trailing text would
  // fail. The time is matched by shape alone, because it changes from run to run.
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：resp code is 1, )"
                          R"(body is \{"code":1,"message":"x"\}\r\n)")))
      << run.err;
}

TEST(QuorvantEndToEndTest, AnUnreachableBankIsReportedAsAFailedPost) {
  const LoopbackPortLock lock(QUORVANT_LOOPBACK_PORT);
  const ProgramResult run =
      RunProgram(QUORVANT_LOOPBACK_BINARY, {"quorvant"}, {"PATH=/usr/bin:/bin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("获取工商银行牌价错误：Post \"https://127.0.0.1:" +
                         std::to_string(QUORVANT_LOOPBACK_PORT) + "/exchanges/ns/getLatest\": "),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(run.err.ends_with("\r\n"));
}

#ifdef QUORVANT_TLS_HANG_SHIM
// "YYYY/MM/DD hh:mm:ss" in Shanghai's time (UTC+8 all year) of when.
std::string ShanghaiStamp(std::time_t when) {
  when += std::time_t{8} * 3600;
  std::tm fields{};
  gmtime_r(&when, &fields);
  char stamp[32];
  return {stamp, std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &fields)};
}
#endif

// A run that something holds for good, here at its first TLS call, ends itself at its deadline:
// one error line in the local time, status 1, nothing on standard output.
TEST(QuorvantEndToEndTest, EndsAtItsDeadlineWhenTheExchangeHangs) {
#ifndef QUORVANT_TLS_HANG_SHIM
  GTEST_SKIP() << "no preloaded library here (a sanitizer's runtime or an emulator)";
#else
  const std::time_t started = std::time(nullptr);
  std::chrono::steady_clock::duration took{};
  const ProgramResult run =
      RunAgainstBank(Answer(kUsd), {"LD_PRELOAD=" QUORVANT_TLS_HANG_SHIM, "TZ=Asia/Shanghai"},
                     OutputReader::kCaller, &took);
  const std::time_t ended = std::time(nullptr);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  std::smatch line;
  ASSERT_TRUE(
      std::regex_match(run.err, line,
                       std::regex(R"((\d{4}/\d\d/\d\d \d\d:\d\d:\d\d) 获取工商银行牌价错误：)" +
                                  std::string(kDeadlineMessage) + "\r\n")))
      << run.err;
  EXPECT_LE(ShanghaiStamp(started), line[1].str());
  EXPECT_LE(line[1].str(), ShanghaiStamp(ended));
  EXPECT_GE(took, kRunDeadline);
  EXPECT_LT(took, kRunDeadline + std::chrono::seconds(3));
#endif
}

}  // namespace
}  // namespace quorvant
