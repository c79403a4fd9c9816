// Whole runs against a bank that misbehaves on purpose. Whatever it does, a run ends within the
// time limit with one error line, or prints a table that cannot steer the terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "frontend/run.h"
#include "quotes/https/trust_store.h"
#include "quotes/quote_client.h"
#include "report/print_table.h"
#include "testing/scoped_environment.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves terabytes of address space, so it keeps the memory guard itself.
extern "C" const char* __asan_default_options() { return "hard_rss_limit_mb=2048"; }
#endif

namespace quorvant {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

constexpr auto kRunLimit = 5500ms;  // the client's five seconds, and a margin
// What a run may add to the peak memory of the process: a capped body and a copy or two of it.
constexpr long kPeakGrowthLimitKiB = 320 << 10;
// Past these a case has hung or run away, and it fails rather than holding up the suite or
// taking the machine's memory.
constexpr auto kCaseGuard = 20s;
constexpr rlim_t kAddressSpaceGuard = rlim_t{1} << 30;

const AuthorContacts kContacts{"https://example.org", "12345", "me@example.org"};

constexpr char kQuotes[] =
    R"({"code":0,"message":"success","data":[{"currencyType":"014","currencyCHName":"美元",)"
    R"("currencyENName":"USD","reference":"709.45","foreignBuy":"710.52","foreignSell":"713.35",)"
    R"("cashBuy":"707.68","cashSell":"713.35","publishDate":"2025-11-04","publishTime":"10:30:00"}]})";

// Ends the process when a case outlasts kCaseGuard: a client that ignores its own time limit
// must fail the suite, not hang it.
class Watchdog {
 public:
  Watchdog()
      : thread_([this, name = std::string(
                           ::testing::UnitTest::GetInstance()->current_test_info()->name())] {
          std::unique_lock lock(mutex_);
          if (done_signal_.wait_for(lock, kCaseGuard, [this] { return done_; })) return;
          std::fprintf(stderr, "%s is still running after %lld s: ending the process\n",
                       name.c_str(), static_cast<long long>(kCaseGuard.count()));
          std::abort();
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_signal_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::thread thread_;
};

// A field of the process's status in KiB: VmRSS, its resident set now, or VmHWM, its peak.
long StatusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line[field.size()] == ':') {
      return std::stol(line.substr(field.size() + 1));
    }
  }
  return 0;
}

// Makes the peak the resident set of now (Linux's clear_refs), so that what a run adds to the
// peak is measured from what the process holds when it starts, not from a peak of before (such
// as the making of a large answer) that the run could fill without showing.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  std::chrono::steady_clock::duration took{};
  long peak_growth_kib = 0;
};

class HostileBankTest : public ::testing::Test {
 protected:
  // An allocation past the guard fails, and the case with it.
  static void SetUpTestSuite() {
#if !defined(__SANITIZE_ADDRESS__)
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = std::min(limit.rlim_cur, kAddressSpaceGuard);
    setrlimit(RLIMIT_AS, &limit);
#endif
  }

  static const TestCertificates& Certificates() {
    static const TestCertificates certificates = MakeTestCertificates();
    return certificates;
  }

  static TlsTestServer Serve(std::vector<ScriptedResponse> script) {
    return TlsTestServer(Certificates().server_pem, Certificates().server_key_pem,
                         std::move(script));
  }

  // One whole run of the program, its client asking server and trusting ca_pem.
  static RunResult Run(const TlsTestServer& server,
                       const std::string& ca_pem = Certificates().ca_pem) {
    MemoryStream out;
    RunResult run = RunInto(out, server, ca_pem, {{"TERM", "xterm-256color"}});
    run.out = out.text();
    return run;
  }

  // The same, standard output going to out and the environment being env.
  static RunResult RunInto(OutputStream& out, const TlsTestServer& server,
                           const std::string& ca_pem, const Environment& env) {
    MemoryStream err;
    const std::string roots = EmbeddableRoots(ca_pem);
    const QuoteSource retrieve_quotes = [&](std::pmr::memory_resource& memory) {
      QuoteClient client(QuoteClientConfig{"127.0.0.1:" + std::to_string(server.port()),
                                           "www.bank.test", roots, nullptr, QuoteTableShapeOf()});
      return GetLatest(client, memory);
    };
    RunResult run;
    ResetPeakResident();
    const long resident_before = StatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    run.status = RunQuorvant({{"quorvant"}, env, out, err}, kContacts, retrieve_quotes);
    run.took = std::chrono::steady_clock::now() - start;
    run.peak_growth_kib = StatusKiB("VmHWM") - resident_before;
    run.err = err.text();
    return run;
  }

  // Failed as a script sees it: in time, status 1, nothing on standard output, one error line.
  static void ExpectOneErrorLine(const RunResult& run) {
    EXPECT_LT(run.took, kRunLimit);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("获取工商银行牌价错误："));
    EXPECT_TRUE(run.err.ends_with("\r\n")) << ::testing::PrintToString(run.err);
    EXPECT_EQ(run.err.find_first_of("\r\n"), run.err.size() - 2)
        << ::testing::PrintToString(run.err);
  }

  Watchdog watchdog_;
};

ScriptedResponse Answer(std::string body) {
  ScriptedResponse response;
  response.body = std::move(body);
  return response;
}

ScriptedResponse Coded(std::string coding, std::string body) {
  ScriptedResponse response = Answer(std::move(body));
  response.header_lines = {"Content-Encoding: " + std::move(coding)};
  return response;
}

ScriptedResponse Redirect(std::string location) {
  ScriptedResponse response;
  response.status = 302;
  response.header_lines = {"Location: " + std::move(location)};
  return response;
}

struct HostileCase {
  std::string name;
  std::vector<ScriptedResponse> script;
  std::string phrase{};  // what the error line says, where the words are the client's own
  ServerCertificateTerms certificate{};
  bool trusted_issuer = true;
  int max_tls_version = 0;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<HostileCase> HostileCases() {
  ScriptedResponse silent = Answer(kQuotes);  // reads the request, then says nothing
  silent.head_delay = 2 * kCaseGuard;
  ScriptedResponse trickled = Answer(kQuotes);  // about 14 s in all
  trickled.body_pause_at = 4;
  trickled.body_pause = 200ms;
  trickled.trickle = true;
  ScriptedResponse cut = Answer(kQuotes);
  cut.body_pause_at = 10;
  cut.cut_body = true;
  ScriptedResponse unframed_unclosed = Answer(kQuotes);  // ended by a cut, for all the client knows
  unframed_unclosed.close_delimited = true;
  unframed_unclosed.close_notify = false;
  ScriptedResponse switched = Answer(kQuotes);
  switched.informational_head = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
  ScriptedResponse endless = Answer(std::string(64 << 10, ' '));
  endless.endless_body = true;
  std::string kept_refusal;  // of a body of 0xFF bytes after the first 21, as the error line shows
  for (int i = 21; i < 1'024; ++i) kept_refusal += "\\xff";
  ScriptedResponse huge_head = Answer(kQuotes);
  huge_head.header_lines = {"X-Padding: " + std::string(1 << 20, 'a')};
  ScriptedResponse huge_status = Answer(kQuotes);
  huge_status.reason = std::string(1 << 20, 'a');
  ScriptedResponse many_head_lines = Answer(kQuotes);  // 400 KB, more than libcurl's 300 KiB
  many_head_lines.header_lines.assign(40'000, "a: bbbbb");
  ScriptedResponse wide_head = Answer(kQuotes);  // 300 KB
  wide_head.header_lines.assign(300, "a: " + std::string(1'000, 'b'));
  ScriptedResponse long_trailer_line = Answer(kQuotes);
  long_trailer_line.trailer_lines = 1;
  long_trailer_line.trailer_line = "a: " + std::string(8 << 10, 'b');
  ScriptedResponse many_trailer_lines = Answer(kQuotes);
  many_trailer_lines.trailer_lines = 3'000'000;
  ScriptedResponse wide_trailer = Answer(kQuotes);  // 400 KB
  wide_trailer.trailer_lines = 100;
  wide_trailer.trailer_line = "a: " + std::string(4'000, 'b');
  return {
      {.name = "NeverAnswers", .script = {silent}, .phrase = "time limit"},
      {.name = "TricklesTheBodyPastTheLimit", .script = {trickled}, .phrase = "time limit"},
      {.name = "CutsTheBodyShort", .script = {cut}},
      {.name = "EndsAnUnframedBodyWithoutTheTlsClose",
       .script = {unframed_unclosed},
       .phrase = "：the connection ended without TLS's close_notify, so the answer may be cut "
                 "short\r\n"},
      {.name = "SwitchesProtocolsUnasked",
       .script = {switched},
       .phrase = "\": the server switched protocols (status 101), though the request asked for no "
                 "upgrade\r\n"},
      {.name = "SendsBrokenGzip", .script = {Coded("gzip", "this is not gzip")}},
      // 3 GiB of spaces in about 3 MiB.
      {.name = "SendsAGzipBomb",
       .script = {Coded("gzip", Gzip(std::string(1 << 20, ' '), 3 << 10))},
       .phrase = "too large"},
      // Only a body coded as plain gzip is inflated: this one reaches the decoder as it came.
      {.name = "StacksTwoCodings",
       .script = {Coded("gzip, gzip", Gzip(Gzip(kQuotes)))},
       .phrase = "invalid character"},
      // Under an emulator the client may read too slowly to reach the cap within the time limit:
      // then either ends the run.
      {.name = "SendsAnEndlessBody",
       .script = {endless},
       .phrase = std::string_view(QUORVANT_TEST_EMULATOR).empty() ? "too large" : ""},
      {.name = "SendsAHeadLineOfOneMebibyte",
       .script = {huge_head},
       .phrase = "a line longer than libcurl accepts"},
      {.name = "SendsAStatusLineOfOneMebibyte",
       .script = {huge_status},
       .phrase = "a line longer than libcurl accepts"},
      // On the connection that the redirect left open.
      {.name = "RedirectsThenSendsAStatusLineOfOneMebibyte",
       .script = {Redirect("/next"), huge_status},
       .phrase = "a line longer than libcurl accepts"},
      {.name = "RedirectsThenSendsAHeadLineOfOneMebibyte",
       .script = {Redirect("/next"), huge_head},
       .phrase = "a line longer than libcurl accepts"},
      {.name = "SendsAHeadOfManyShortLines",
       .script = {many_head_lines},
       .phrase = "the answer's head has more than 1000 lines\r\n"},
      {.name = "SendsAHeadOfManyBytes",
       .script = {wide_head},
       .phrase = "the answer's head has more than 204800 bytes\r\n"},
      {.name = "SendsATrailerLineOf8KiB",
       .script = {long_trailer_line},
       .phrase = "the answer's trailer has a line longer than libcurl accepts (4096 bytes)\r\n"},
      {.name = "SendsATrailerOfMillionsOfLines",
       .script = {many_trailer_lines},
       .phrase = "the answer's trailer has more than 1000 lines\r\n"},
      {.name = "SendsATrailerOfManyBytes",
       .script = {wide_trailer},
       .phrase = "the answer's trailer has more than 204800 bytes\r\n"},
      {.name = "RedirectsToItself",
       .script = {Redirect("/exchanges/ns/getLatest")},
       .phrase = "10 redirects"},
      {.name = "NestsArraysBeyondTheLimit",
       .script = {Answer(std::string(1 << 20, '['))},
       .phrase = "invalid character '[' beyond 10000 levels of nesting"},
      // 32 MiB of '[', as much as a body may hold.
      {.name = "SendsAGzipThatInflatesToDeepNesting",
       .script = {Coded("gzip", Gzip(std::string(1 << 20, '['), 32))},
       .phrase = "invalid character '[' beyond 10000 levels of nesting"},
      {.name = "RefusesWithLineFeedsInTheBody",
       .script = {Answer("{\n\"code\":1,\n\"message\":\"a\\nb\\nc\"\n}\n")},
       .phrase = "resp code is 1"},
      // The error line shows the first kilobyte only. Members of gzip make one body.
      {.name = "RefusesWithA4MiBBody",
       .script = {Coded("gzip", Gzip(R"({"code":1,"message":")") +
                                    Gzip(std::string(1 << 20, '\xff'), 4) + Gzip(R"("})"))},
       .phrase = R"(resp code is 1, body is {"code":1,"message":")" + kept_refusal +
                 "… (4194327 bytes)\r\n"},
      {.name = "ShowsACertificateOfAnUntrustedCa",
       .script = {Answer(kQuotes)},
       .trusted_issuer = false},
      {.name = "ShowsAnExpiredCertificate",
       .script = {Answer(kQuotes)},
       .certificate = {.expired = true}},
      {.name = "ShowsACertificateForAnotherHost",
       .script = {Answer(kQuotes)},
       .certificate = {.subject_alt_names = "DNS:bank.example"}},
  // LibreSSL cannot serve either; HttpsClientTest.OffersTls12AndNewerOnly holds under both.
#ifndef OPENSSL_NO_TLS1
      {.name = "OffersOnlyTls10", .script = {Answer(kQuotes)}, .max_tls_version = TLS1_VERSION},
#endif
#ifndef OPENSSL_NO_TLS1_1
      {.name = "OffersOnlyTls11", .script = {Answer(kQuotes)}, .max_tls_version = TLS1_1_VERSION},
#endif
  };
}

class HostileAnswerTest : public HostileBankTest,
                          public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileAnswerTest, EndsInTimeWithOneErrorLine) {
  const HostileCase& c = GetParam();
  const TestCertificates served = MakeTestCertificates(c.certificate);
  const TlsTestServer server(served.server_pem, served.server_key_pem, c.script, 0,
                             c.max_tls_version);
  const RunResult run =
      Run(server, c.trusted_issuer ? served.ca_pem : MakeTestCertificates().ca_pem);
  ExpectOneErrorLine(run);
  EXPECT_THAT(run.err, HasSubstr(c.phrase));
  EXPECT_LT(run.peak_growth_kib, kPeakGrowthLimitKiB);
}

INSTANTIATE_TEST_SUITE_P(Bank, HostileAnswerTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return info.param.name; });

TEST_F(HostileBankTest, MakesNoPlainConnectionWhenRedirectedToHttp) {
  const PlainListener plain;
  const TlsTestServer server =
      Serve({Redirect("http://127.0.0.1:" + std::to_string(plain.port()) + "/")});
  const RunResult run = Run(server);
  ExpectOneErrorLine(run);
  EXPECT_THAT(run.err, HasSubstr("only https"));
  EXPECT_FALSE(plain.connected());
}

// A subject name's hash is the peer's to choose: one that hashes to 0 is no failure.
TEST_F(HostileBankTest, AcceptsACertificateWhoseSubjectNameHashesTo0) {
  const TestCertificates served = MakeTestCertificates({.common_name = "zerohashktofxeca"});
  const TlsTestServer server(served.server_pem, served.server_key_pem, {Answer(kQuotes)});
  const RunResult run = Run(server, served.ca_pem);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("| 美元 | USD  | 710.52 "));
}

TEST_F(HostileBankTest, IgnoresProxyVariables) {
  ScopedEnvironment environment;
  environment.SetProxies("http://127.0.0.1:1");  // a closed port
  const TlsTestServer server = Serve({Answer(kQuotes)});
  const RunResult run = Run(server);
  EXPECT_LT(run.took, kRunLimit);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("| 美元 | USD  | 710.52 "));
}

TEST_F(HostileBankTest, PrintsControlSequencesHarmlessly) {
  const TlsTestServer server = Serve({Answer(
      R"({"code":0,"data":[{"currencyCHName":"\u001b[2J\u001b[H",)"
      R"("currencyENName":"\u001b]0;title\u0007","foreignBuy":"\u001b]52;c;aGk=\u0007",)"
      R"("cashBuy":"\r\b\bX","cashSell":"\u009b31m","foreignSell":"\u001b[31mred\u001b[0m",)"
      R"("publishDate":"\u202eevil","publishTime":"10:30:00"}]})")});
  const RunResult run = Run(server);
  EXPECT_LT(run.took, kRunLimit);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("\x1b[31mred\x1b[0m"));
  // Colours are the only sequences that may reach the terminal.
  const std::string uncoloured = std::regex_replace(run.out, std::regex("\x1b\\[[0-9;:]*m"), "");
  std::string controls;  // every byte below 0x20 but the line feed
  for (char c = '\0'; c < 0x20; ++c) {
    if (c != '\n') controls += c;
  }
  EXPECT_EQ(uncoloured.find_first_of(controls), std::string::npos)
      << ::testing::PrintToString(run.out);
  EXPECT_THAT(run.out, Not(HasSubstr("\u009b")));
  EXPECT_THAT(run.out, Not(HasSubstr("\u202e")));
}

}  // namespace
}  // namespace quorvant
