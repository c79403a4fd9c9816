#include "quotes/quote_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "quotes/https/trust_store.h"
#include "testing/scoped_environment.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace quorvant {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

constexpr char kQuotes[] =
    R"({"code":0,"message":"","data":[{"currencyCHName":"美元","currencyENName":"USD",)"
    R"("foreignBuy":"718.93","publishDate":"2024-05-17","publishTime":"10:30:01"}]})";

GetLatestData Dollar() {
  GetLatestData quote;
  quote.CurrencyCHName = "美元";
  quote.CurrencyENName = "USD";
  quote.ForeignBuy = "718.93";
  quote.PublishDate = "2024-05-17";
  quote.PublishTime = "10:30:01";
  return quote;
}

ScriptedResponse Answer(int status, std::string body) {
  ScriptedResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ScriptedResponse Redirect(int status, std::string location) {
  ScriptedResponse response;
  response.status = status;
  response.header_lines = {"Location: " + std::move(location)};
  return response;
}

class GetLatestTest : public ::testing::Test {
 protected:
  static const TestCertificates& Certificates() {
    static const TestCertificates certificates = MakeTestCertificates();
    return certificates;
  }

  void Serve(std::vector<ScriptedResponse> script) {
    server_ = std::make_unique<TlsTestServer>(Certificates().server_pem,
                                              Certificates().server_key_pem, std::move(script));
  }

  std::string Authority() const { return "localhost:" + std::to_string(server_->port()); }
  std::string Endpoint() const { return "https://" + Authority() + "/exchanges/ns/getLatest"; }

  LatestQuotes Fetch(const std::string& root_bundle_pem = Certificates().ca_pem) {
    const std::string roots = EmbeddableRoots(root_bundle_pem);
    QuoteClient client({Authority(), "www.bank.test", roots});
    return GetLatest(client);
  }

  std::vector<std::string> RequestLines() const {
    std::vector<std::string> lines;
    for (const CapturedRequest& request : server_->requests()) {
      lines.push_back(request.bytes.substr(0, request.bytes.find("\r\n")));
    }
    return lines;
  }

  // The head of a request that the client sends, after its request line.
  std::string Head(bool post) const { return Head(post, Authority()); }
  static std::string Head(bool post, const std::string& authority) {
    return "Host: " + authority +
           "\r\n"
           "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
           "like Gecko) Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76\r\n" +
           (post ? "Content-Length: 0\r\n" : "") +
           "Accept: */*\r\n"
           "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6\r\n"
           "Connection: keep-alive\r\n" +
           (post ? "Content-Type: application/json\r\n" : "") +
           "Dnt: 1\r\n"
           "Origin: https://www.bank.test\r\n"
           "Referer: https://www.bank.test/\r\n"
           "Sec-Ch-Ua: \"Chromium\";v=\"116\", \"Not)A;Brand\";v=\"24\", \"Microsoft "
           "Edge\";v=\"116\"\r\n"
           "Sec-Ch-Ua-Mobile: ?0\r\n"
           "Sec-Ch-Ua-Platform: \"Windows\"\r\n"
           "Sec-Fetch-Dest: empty\r\n"
           "Sec-Fetch-Mode: cors\r\n"
           "Sec-Fetch-Site: same-site\r\n"
           "Accept-Encoding: gzip\r\n"
           "\r\n";
  }

  std::unique_ptr<TlsTestServer> server_;
};

TEST_F(GetLatestTest, SendsTheBrowserRequestByteForByte) {
  Serve({Answer(200, kQuotes)});
  const LatestQuotes result = Fetch();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_EQ(result.data, std::vector<GetLatestData>{Dollar()});
  const std::vector<CapturedRequest> requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].bytes, "POST /exchanges/ns/getLatest HTTP/1.1\r\n" + Head(true));
  EXPECT_EQ(requests[0].alpn_offer, "http/1.1");
  EXPECT_EQ(requests[0].server_name, "localhost");
}

TEST_F(GetLatestTest, LetsOnlyTheBodyDecide) {
  ScriptedResponse gzipped = Answer(200, kQuotes);
  gzipped.gzip = true;
  const struct {
    ScriptedResponse response;
    std::vector<GetLatestData> data;
    std::optional<std::string> error;
  } cases[] = {
      {gzipped, {Dollar()}, std::nullopt},
      {Answer(500, R"({"code":0,"data":[]})"), {}, std::nullopt},
      {Answer(302, R"({"code":0})"), {}, std::nullopt},  // no Location: the final answer
      {Redirect(302, ""), {}, "unexpected end of JSON input"},
      {Answer(404, "<html><body>Not Found</body></html>"),
       {},
       "invalid character '<' looking for beginning of value"},
      {Answer(204, ""), {}, "unexpected end of JSON input"},
      {Answer(200, R"({"code":1,"message":"x"})"),
       {},
       R"(resp code is 1, body is {"code":1,"message":"x"})"},
      {Answer(200, "{\"CODE\":-7, \"data\":\xff}\n"),
       {},
       "invalid character '\\xff' looking for beginning of value"},
      {Answer(200, "{\"CODE\":-7, \"data\":\"\xff\"}\n"),
       {},
       "json: cannot unmarshal string into GetLatestBody field data of type []GetLatestData"},
      {Answer(200, "{\"CODE\":-7, \"data\":[]}\n"),
       {},
       "resp code is -7, body is {\"CODE\":-7, \"data\":[]}\n"},
  };
  for (const auto& c : cases) {
    Serve({c.response});
    const LatestQuotes result = Fetch();
    EXPECT_EQ(result.error, c.error) << c.response.body;
    EXPECT_EQ(result.data, c.data) << c.response.body;
  }
}

// A refused answer's body is echoed in the error, but only its first kilobyte.
TEST_F(GetLatestTest, EchoesTheStartOfALongRefusal) {
  const auto refusal = [](const std::string& message) {
    return R"({"code":1,"message":")" + message + R"("})";
  };
  const std::string exact = refusal(std::string(1'001, 'a'));
  const std::string longer = refusal(std::string(1'002, 'a'));
  const std::string split = refusal(std::string(1'001, 'a') + "美美");
  const std::string invalid = refusal(std::string(1'100, '\xff'));
  const struct {
    std::string body;
    std::string echoed;
  } cases[] = {
      {exact, exact},
      {longer, longer.substr(0, 1'024) + "… (1025 bytes)"},
      // 美 would be split at byte 1,024, and goes as a whole; lone bytes split nothing.
      {split, split.substr(0, 1'022) + "… (1030 bytes)"},
      {invalid, invalid.substr(0, 1'024) + "… (1123 bytes)"},
  };
  ASSERT_EQ(exact.size(), 1'024u);
  for (const auto& c : cases) {
    Serve({Answer(200, c.body)});
    EXPECT_EQ(Fetch().error, "resp code is 1, body is " + c.echoed) << c.body.size();
  }
}

TEST_F(GetLatestTest, ReportsBrokenBodiesInTheReadersWords) {
  ScriptedResponse cut = Answer(200, kQuotes);
  cut.body_pause_at = 10;
  cut.cut_body = true;
  ScriptedResponse bad_gzip = Answer(200, "this is not gzip");
  bad_gzip.header_lines = {"Content-Encoding: gzip"};
  for (const ScriptedResponse& response : {cut, bad_gzip}) {
    Serve({response});
    const LatestQuotes result = Fetch();
    ASSERT_TRUE(result.error);
    EXPECT_THAT(*result.error, Not(StartsWith("Post ")));
    EXPECT_TRUE(result.data.empty());
  }
  Serve({cut});
  EXPECT_THAT(Fetch().error, Optional(HasSubstr("transfer closed")));
}

TEST_F(GetLatestTest, FollowsRedirectsWithTheRightMethod) {
  Serve({Redirect(302, "/moved?to=here"), Answer(200, kQuotes)});
  const LatestQuotes result = Fetch();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_EQ(result.data, std::vector<GetLatestData>{Dollar()});
  const std::vector<CapturedRequest> requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].bytes, "GET /moved?to=here HTTP/1.1\r\n" + Head(false));

  // To another server, over a connection of its own.
  const TlsTestServer other(Certificates().server_pem, Certificates().server_key_pem,
                            {Answer(200, kQuotes)});
  const std::string other_authority = "127.0.0.1:" + std::to_string(other.port());
  Serve({Redirect(307, "https://" + other_authority + "/again")});
  EXPECT_EQ(Fetch().error, std::nullopt);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].bytes, "POST /again HTTP/1.1\r\n" + Head(true, other_authority));

  // A GET stays a GET; a relative location resolves against the URL that answered.
  Serve({Redirect(301, "a/"), Redirect(308, "b"), Redirect(303, "../c"), Redirect(307, "/d"),
         Answer(200, kQuotes)});
  EXPECT_FALSE(Fetch().error);
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{
                                "POST /exchanges/ns/getLatest HTTP/1.1",
                                "GET /exchanges/ns/a/ HTTP/1.1", "GET /exchanges/ns/a/b HTTP/1.1",
                                "GET /exchanges/ns/c HTTP/1.1", "GET /d HTTP/1.1"}));
}

TEST_F(GetLatestTest, StopsAfterTenRedirects) {
  std::vector<ScriptedResponse> script(10, Redirect(307, "/loop"));
  script.push_back(Answer(200, kQuotes));
  Serve(script);
  EXPECT_FALSE(Fetch().error);

  Serve({Redirect(302, "/loop")});
  EXPECT_EQ(Fetch().error, R"(Post "/loop": stopped after 10 redirects)");
  EXPECT_EQ(server_->requests().size(), 11u);
}

TEST_F(GetLatestTest, RefusesLocationsItCannotFollow) {
  Serve({Redirect(302, "http://localhost/plain")});
  EXPECT_EQ(Fetch().error,
            R"(Post "http://localhost/plain": refusing to follow a redirect to scheme "http": )"
            "only https is allowed");
  EXPECT_EQ(server_->requests().size(), 1u);

  Serve({Redirect(301, "https://[::1/x\x01")});
  EXPECT_EQ(Fetch().error, "Post \"" + Endpoint() +
                               "\": failed to parse Location header \"https://[::1/x\\x01\": "
                               "Bad path");
}

TEST_F(GetLatestTest, TrustsOnlyTheGivenRoots) {
  // OpenSSL's default locations trust the server, but the client must not look there.
  const std::filesystem::path dir = testing::TempDir() + "/quotes_trust";
  std::filesystem::create_directories(dir);
  WriteTestCertificates(Certificates(), dir);
  BIO* input = BIO_new_mem_buf(Certificates().ca_pem.data(), -1);
  X509* ca = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
  BIO_free(input);
  char hashed[16];
  std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(ca));
  std::filesystem::copy_file(dir / "ca.pem", dir / hashed,
                             std::filesystem::copy_options::overwrite_existing);
  ScopedEnvironment environment;
  environment.Set("SSL_CERT_FILE", (dir / "ca.pem").string());
  environment.Set("SSL_CERT_DIR", dir.string());
  ASSERT_TRUE([&] {
    X509_STORE* defaults = X509_STORE_new();
    X509_STORE_set_default_paths(defaults);
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    BIO* server_input = BIO_new_mem_buf(Certificates().server_pem.data(), -1);
    X509* server = PEM_read_bio_X509(server_input, nullptr, nullptr, nullptr);
    X509_STORE_CTX_init(context, defaults, server, nullptr);
    const bool trusted = X509_verify_cert(context) == 1;
    X509_free(server);
    BIO_free(server_input);
    X509_STORE_CTX_free(context);
    X509_STORE_free(defaults);
    return trusted;
  }());
  X509_free(ca);

  Serve({Answer(200, kQuotes)});
  const std::string other_roots = MakeTestCertificates().ca_pem;
  for (const std::string& bundle : {other_roots, std::string()}) {
    const LatestQuotes result = Fetch(bundle);
    ASSERT_TRUE(result.error);
    EXPECT_THAT(*result.error,
                StartsWith("Post \"" + Endpoint() + "\": SSL certificate problem: "));
  }
  EXPECT_TRUE(server_->requests().empty());
  EXPECT_FALSE(Fetch(other_roots + Certificates().ca_pem).error);
}

TEST_F(GetLatestTest, IgnoresProxySettings) {
  ScopedEnvironment environment;
  environment.SetProxies("http://127.0.0.1:9");  // nothing listens there
  Serve({Answer(200, kQuotes)});
  EXPECT_FALSE(Fetch().error);
}

// The next tests wait out the real time limit.
TEST_F(GetLatestTest, TimesOutWaitingForTheHead) {
  ScriptedResponse late = Answer(200, kQuotes);
  late.head_delay = 6s;
  Serve({late});
  const auto start = std::chrono::steady_clock::now();
  const LatestQuotes result = Fetch();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5500ms);
  ASSERT_TRUE(result.error);
  EXPECT_THAT(*result.error, StartsWith("Post \"" + Endpoint() + "\": "));
  EXPECT_THAT(*result.error, EndsWith(" (client time limit exceeded while awaiting headers)"));
}

TEST_F(GetLatestTest, TimesOutReadingTheBody) {
  ScriptedResponse slow = Answer(200, kQuotes);
  slow.body_pause_at = 10;
  slow.body_pause = 6s;
  Serve({slow});
  const LatestQuotes result = Fetch();
  ASSERT_TRUE(result.error);
  EXPECT_THAT(*result.error, Not(StartsWith("Post ")));
  EXPECT_THAT(*result.error, EndsWith(" (client time limit exceeded while reading body)"));
}

TEST_F(GetLatestTest, CountsTheTimeLimitOverTheWholeChain) {
  ScriptedResponse first = Redirect(302, "/next");
  first.head_delay = 3s;
  ScriptedResponse second = Answer(200, kQuotes);
  second.head_delay = 3s;
  Serve({first, second});
  const auto start = std::chrono::steady_clock::now();
  const LatestQuotes result = Fetch();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5500ms);
  // Said of the whole limit, not of the share that libcurl gave the last request.
  EXPECT_EQ(result.error, "Post \"https://" + Authority() +
                              "/next\": the exchange's time limit of 5 seconds ran out after 1 "
                              "redirect (client time limit exceeded while awaiting headers)");
}

}  // namespace
}  // namespace quorvant
