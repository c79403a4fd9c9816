/*
 * Exchanges real HTTPS requests between HttpsClient and scripted TLS servers, then checks both
 * what the client returned and what the servers captured. In the fixture's tests, Serve sets the
 * script first and Post then builds a client and runs one exchange; the captured requests are read
 * after that. The certificate tests further down set up a server and client of their own, because
 * each needs a certificate made for its case. Error texts are compared as closely as the supported
 * libcurl releases allow, with alternatives where their words differ.
 */
#include "quotes/https/https_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/tls1.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "quotes/https/test_body_cap.h"
#include "testing/scoped_environment.h"
#include "testing/scripted_server_test.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace quorvant {
namespace {

using ::testing::AnyOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Optional;
using ::testing::StartsWith;
using ::testing::StrCaseEq;
using namespace std::chrono_literals;

// Ten characters long, which the tests that cut or pause the body after 5 bytes rely on; sizeof
// also counts the terminating null.
constexpr char kBody[] = R"({"code":0})";

// Each Post makes a new client, so no open connection or TLS state carries over from one exchange
// to the next within a test.
class HttpsClientTest : public ScriptedServerTest {
 protected:
  std::string Url() const { return "https://" + Authority() + "/a/b"; }

  HttpsResponse Post(const std::string& root_bundle_pem = Certificates().ca_pem) {
    // Has to be a named variable declared before the client: the client needs these roots for as
    // long as it lives, and locals are destroyed in reverse order.
    const std::string roots = EmbeddableRoots(root_bundle_pem);
    HttpsClient client(roots, kTestBodyCap);
    return client.PostEmpty(
        Url(), {{"User-Agent", "agent"}, {"Content-Type", "application/json"}, {"Accept", "*/*"}});
  }

  std::vector<std::string> RequestLines() const {
    std::vector<std::string> lines;
    for (const CapturedRequest& request : server_->requests()) {
      // A capture without a line end is taken whole, since find then gives npos as the length.
      lines.push_back(request.bytes.substr(0, request.bytes.find("\r\n")));
    }
    return lines;
  }

  // The head of a request that Post sends, after its request line.
  static std::string Head(bool post, const std::string& authority) {
    // The order is part of what is checked, and it differs from the order in which Post passes its
    // fields: Content-Type goes in before Accept but is sent after it. A GET loses both
    // Content-Length and Content-Type, as it has no body to describe.
    return "Host: " + authority + "\r\nUser-Agent: agent\r\n" +
           (post ? "Content-Length: 0\r\n" : "") + "Accept: */*\r\n" +
           (post ? "Content-Type: application/json\r\n" : "") + "Accept-Encoding: gzip\r\n\r\n";
  }
};

TEST_F(HttpsClientTest, ReportsBrokenBodiesInTheReadersWords) {
  // The body stops after 5 of its 10 bytes while close_notify keeps its default, so libcurl's
  // complaint about the missing bytes comes through instead of the one about a missing TLS close.
  ScriptedResponse cut = Answer(200, kBody);
  cut.body_pause_at = 5;
  cut.cut_body = true;
  ScriptedResponse bad_gzip = Answer(200, "this is not gzip");
  // The single "gzip" coding makes the client's reader try to inflate plain text, so the failure
  // comes from the reader and not from libcurl.
  bad_gzip.header_lines = {"Content-Encoding: gzip"};
  for (const ScriptedResponse& response : {cut, bad_gzip}) {
    Serve({response});
    const HttpsResponse result = Post();
    ASSERT_TRUE(result.error);
    // A failure after the head has arrived is worded without the method and URL, unlike one that
    // comes before it.
    EXPECT_THAT(*result.error, Not(StartsWith("Post ")));
    EXPECT_TRUE(result.body.empty());
  }
  // Works out as 11 - 1 - 5 = 5, so the message must contain "5 bytes".
  Serve({cut});
  // Either libcurl's words count what is missing.
  EXPECT_THAT(Post().error, Optional(HasSubstr(std::to_string(sizeof kBody - 1 - 5) + " bytes")));
}

// A connection that ends without TLS's close_notify may have been cut by anyone on the way: an
// answer is refused when that end is what would have ended it, and kept when its framing ended
// it first.
TEST_F(HttpsClientTest, RefusesAnAnswerThatAnEndWithoutTheTlsCloseEnds) {
  constexpr char kMayBeCut[] =
      "the connection ended without TLS's close_notify, so the answer may be cut short";
  ScriptedResponse sized = Answer(200, kBody);
  sized.close_notify = false;
  ScriptedResponse chunked = sized;
  // A trailer exists only in a chunked body, so this answer is framed by its last chunk instead of
  // a Content-Length.
  chunked.trailer_lines = 1;
  ScriptedResponse cut = sized;
  cut.body_pause_at = 5;
  cut.cut_body = true;
  // Starts from a fresh answer, not from sized, so that the TLS close is sent: it is the one thing
  // that tells this case from its copy below.
  ScriptedResponse unframed = Answer(200, kBody);
  unframed.close_delimited = true;
  ScriptedResponse unframed_unclosed = unframed;
  unframed_unclosed.close_notify = false;
  const struct {
    const char* name;
    ScriptedResponse response;
    std::optional<std::string> error;  // none: the body arrives whole
  } cases[] = {
      {"Content-Length", sized, std::nullopt},
      {"chunked", chunked, std::nullopt},
      {"ended by the close", unframed, std::nullopt},
      {"ended without the close", unframed_unclosed, kMayBeCut},
      {"cut within its Content-Length", cut, kMayBeCut},
  };
  for (const auto& c : cases) {
    Serve({c.response});
    const HttpsResponse result = Post();
    EXPECT_EQ(result.error, c.error) << c.name;
    EXPECT_EQ(result.body, c.error ? "" : kBody) << c.name;
  }
}

// libcurl would take the 101 for the final answer, and what follows it for its body.
TEST_F(HttpsClientTest, RefusesASwitchOfProtocols) {
  // The 101 head goes out ahead of a normal 200 answer. The client has to refuse at the blank line
  // ending the 101 head, so a success here would mean it had read on past it.
  ScriptedResponse switched = Answer(200, kBody);
  switched.informational_head = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n";
  Serve({switched});
  EXPECT_EQ(Post().error, "Post \"" + Url() +
                              "\": the server switched protocols (status 101), though the request "
                              "asked for no upgrade");
}

TEST_F(HttpsClientTest, FollowsRedirectsWithTheRightMethod) {
  // A 302 turns the POST into a GET, while the 307 further down keeps the POST.
  Serve({Redirect(302, "/moved?to=here"), Answer(200, kBody)});
  const HttpsResponse result = Post();
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_EQ(result.body, kBody);
  const std::vector<CapturedRequest> requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].bytes, "POST /a/b HTTP/1.1\r\n" + Head(true, Authority()));
  EXPECT_EQ(requests[1].bytes, "GET /moved?to=here HTTP/1.1\r\n" + Head(false, Authority()));

  // To another server, over a connection of its own.
  const TlsTestServer other(Certificates().server_pem, Certificates().server_key_pem,
                            {Answer(200, kBody)});
  const std::string other_authority = "127.0.0.1:" + std::to_string(other.port());
  Serve({Redirect(307, "https://" + other_authority + "/again")});
  EXPECT_EQ(Post().error, std::nullopt);
  ASSERT_EQ(other.requests().size(), 1u);
  EXPECT_EQ(other.requests()[0].bytes, "POST /again HTTP/1.1\r\n" + Head(true, other_authority));

  // A GET stays a GET; a relative location resolves against the URL that answered.
  Serve({Redirect(301, "a/"), Redirect(308, "b"), Redirect(303, "../c"), Redirect(307, "/d"),
         Answer(200, kBody)});
  EXPECT_FALSE(Post().error);
  EXPECT_EQ(RequestLines(), (std::vector<std::string>{"POST /a/b HTTP/1.1", "GET /a/a/ HTTP/1.1",
                                                      "GET /a/a/b HTTP/1.1", "GET /a/c HTTP/1.1",
                                                      "GET /d HTTP/1.1"}));
}

TEST_F(HttpsClientTest, StopsAfterTenRedirects) {
  // Exactly ten redirects are still followed: the eleventh request gets the answer.
  std::vector<ScriptedResponse> script(10, Redirect(307, "/loop"));
  script.push_back(Answer(200, kBody));
  Serve(script);
  EXPECT_FALSE(Post().error);

  // The one scripted redirect answers every request. The first request and ten followed redirects
  // make 11, and the redirect after those is refused before a twelfth is sent. The error names the
  // location as the server wrote it, not resolved to a full URL.
  Serve({Redirect(302, "/loop")});
  EXPECT_EQ(Post().error, R"(Post "/loop": stopped after 10 redirects)");
  EXPECT_EQ(server_->requests().size(), 11u);
}

TEST_F(HttpsClientTest, RefusesLocationsItCannotFollow) {
  // The refusal comes before any connection to the new target, so the server sees just the first
  // request. The error names the target, not the URL that redirected.
  Serve({Redirect(302, "http://localhost/plain")});
  EXPECT_EQ(Post().error,
            R"(Post "http://localhost/plain": refusing to follow a redirect to scheme "http": )"
            "only https is allowed");
  EXPECT_EQ(server_->requests().size(), 1u);

  // The bracket is never closed and a control byte ends the path. The message must show that byte
  // as the four characters \x01, and it names the URL that answered, since the target could not be
  // parsed.
  Serve({Redirect(301, "https://[::1/x\x01")});
  // The URL parser's own words, which libcurl 8 changed.
  const std::string unparsed =
      "Post \"" + Url() + "\": failed to parse Location header \"https://[::1/x\\x01\": ";
  EXPECT_THAT(Post().error, Optional(AnyOf(unparsed + "Bad path",
                                           unparsed + "Malformed input to a URL function")));
}

// Nothing else that trusts the server counts: what libcurl and the TLS library load by default
// is dropped (TrustStoreTest.ReplacesTheRootsTheContextHeld).
TEST_F(HttpsClientTest, TrustsOnlyTheGivenRoots) {
  Serve({Answer(200, kBody)});
  const std::string other_roots = MakeTestCertificates().ca_pem;
  // A bundle without a root has to fail just as one with the wrong root does, instead of falling
  // back on the system's roots.
  for (const std::string& bundle : {other_roots, std::string()}) {
    const HttpsResponse result = Post(bundle);
    ASSERT_TRUE(result.error);
    EXPECT_THAT(*result.error, StartsWith("Post \"" + Url() + "\": SSL certificate problem: "));
  }
  // Verification fails within the handshake, so no byte of the request, its fields included,
  // reaches the server.
  EXPECT_TRUE(server_->requests().empty());
  // One matching root is enough, wherever it stands in the bundle.
  EXPECT_FALSE(Post(other_roots + Certificates().ca_pem).error);
}

TEST(HttpsClientCertificateTest, RefusesAHostNamedOnlyInTheSubjectsCommonName) {
  // The common name equals the host in the URL, so a client that fell back on it would accept this
  // certificate.
  const TestCertificates served = MakeTestCertificates({.subject_alt_names = ""});  // CN=localhost
  const TlsTestServer server(served.server_pem, served.server_key_pem, {Answer(200, kBody)});
  const std::string roots = EmbeddableRoots(served.ca_pem);
  HttpsClient client(roots, kTestBodyCap);
  const std::string url = "https://localhost:" + std::to_string(server.port()) + "/";
  EXPECT_EQ(client.PostEmpty(url, {}).error,
            "Post \"" + url +
                "\": SSL certificate problem: the certificate names no host in subjectAltName "
                "(its subject's common name does not count)");
  EXPECT_TRUE(server.requests().empty());
}

// A trusted certificate for another host is refused by libcurl's check of the name, after the
// handshake, in libcurl's words: they say which name did not match, and libcurl 8 calls an IP
// address one ("ipv4 address", "IPv4 address" in 8.22).
TEST(HttpsClientCertificateTest, SaysWhichHostTheCertificateDoesNotName) {
  const struct {
    std::string subject_alt_names;
    std::string host;
    std::string target_in_curl_8;  // libcurl 7.88 says "host name"
  } cases[] = {
      {"DNS:bank.example", "localhost", "hostname"},
      {"IP:127.0.0.1", "localhost", "hostname"},
      {"DNS:localhost", "127.0.0.1", "ipv4 address"},
  };
  for (const auto& c : cases) {
    const TestCertificates served =
        MakeTestCertificates({.subject_alt_names = c.subject_alt_names});
    const TlsTestServer server(served.server_pem, served.server_key_pem, {Answer(200, kBody)});
    const std::string roots = EmbeddableRoots(served.ca_pem);
    HttpsClient client(roots, kTestBodyCap);
    const std::string url = "https://" + c.host + ":" + std::to_string(server.port()) + "/";
    const std::string refused =
        "Post \"" + url + "\": SSL: no alternative certificate subject name matches target ";
    const std::string quoted_host = " '" + c.host + "'";
    EXPECT_THAT(client.PostEmpty(url, {}).error,
                Optional(AnyOf(refused + "host name" + quoted_host,
                               StrCaseEq(refused + c.target_in_curl_8 + quoted_host))))
        << c.subject_alt_names;
    EXPECT_TRUE(server.requests().empty());
  }
}

// A server of TLS 1.0 or 1.1 is refused in the handshake; LibreSSL cannot be one, so the offer
// itself shows it under every library.
TEST_F(HttpsClientTest, OffersTls12AndNewerOnly) {
  Serve({Answer(200, kBody)});
  EXPECT_FALSE(Post().error);
  // One inner list, as the client made one connection, with the newest version first.
  const std::vector<std::vector<int>> offered = {{TLS1_3_VERSION, TLS1_2_VERSION}};
  EXPECT_EQ(server_->offered_tls_versions(), offered);
}

TEST_F(HttpsClientTest, IgnoresProxySettings) {
  ScopedEnvironment environment;
  // A client that heeded these settings would fail to connect, so success shows that it went
  // straight to the server.
  environment.SetProxies("http://127.0.0.1:9");  // nothing listens there
  Serve({Answer(200, kBody)});
  EXPECT_FALSE(Post().error);
}

TEST_F(HttpsClientTest, TimesOutWaitingForTheHead) {
  ScriptedResponse late = Answer(200, kBody);
  late.head_delay = 6s;
  Serve({late});
  const auto start = std::chrono::steady_clock::now();
  const HttpsResponse result = Post();
  // The bound lies between the limit of 5 seconds and the head's delay of 6, so it shows that the
  // limit ended the wait and not the arrival of the head.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5500ms);
  ASSERT_TRUE(result.error);
  EXPECT_THAT(*result.error, StartsWith("Post \"" + Url() + "\": "));
  EXPECT_THAT(*result.error, EndsWith(" (client time limit exceeded while awaiting headers)"));
}

TEST_F(HttpsClientTest, TimesOutReadingTheBody) {
  ScriptedResponse slow = Answer(200, kBody);
  // The head and 5 bytes arrive at once and the pause then outlasts the limit, which moves the
  // failure from awaiting headers to reading the body.
  slow.body_pause_at = 5;
  slow.body_pause = 6s;
  Serve({slow});
  const HttpsResponse result = Post();
  ASSERT_TRUE(result.error);
  EXPECT_THAT(*result.error, Not(StartsWith("Post ")));
  EXPECT_THAT(*result.error, EndsWith(" (client time limit exceeded while reading body)"));
}

TEST_F(HttpsClientTest, CountsTheTimeLimitOverTheWholeChain) {
  ScriptedResponse first = Redirect(302, "/next");
  // Each delay of 3 seconds fits the limit of 5, but together they take 6. The deadline is set
  // once per exchange, so the second request has only about 2 seconds left; a limit counted per
  // request would let this chain succeed.
  first.head_delay = 3s;
  ScriptedResponse second = Answer(200, kBody);
  second.head_delay = 3s;
  Serve({first, second});
  const auto start = std::chrono::steady_clock::now();
  const HttpsResponse result = Post();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5500ms);
  // Said of the whole limit, not of the share that libcurl gave the last request.
  EXPECT_EQ(result.error, "Post \"https://" + Authority() +
                              "/next\": the exchange's time limit of 5 seconds ran out after 1 "
                              "redirect (client time limit exceeded while awaiting headers)");
}

}  // namespace
}  // namespace quorvant
