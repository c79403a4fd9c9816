/*
 * Runs GetLatest against a scripted TLS server and checks both ends: the bytes the server
 * captured, and the quotes or the exact error text that come back. Each case scripts its answer
 * with Serve before the client calls. Expected quotes are compared as resolved texts, not as
 * offsets, so the tests do not depend on where decoding put a text.
 */
#include "quotes/quote_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "quotes/https/trust_store.h"
#include "testing/scripted_server_test.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace quorvant {
namespace {

// Gives five of a quote's ten fields, the same five that QuoteFields and FieldsOf list in the same
// order; a field added to one must be added to the others.
constexpr char kQuotes[] =
    R"({"code":0,"message":"","data":[{"currencyCHName":"美元","currencyENName":"USD",)"
    R"("foreignBuy":"718.93","publishDate":"2024-05-17","publishTime":"10:30:01"}]})";

// The texts of the fields that kQuotes gives: names, spot buying rate, date and time.
using QuoteFields = std::array<std::string_view, 5>;
constexpr QuoteFields kDollar = {"美元", "USD", "718.93", "2024-05-17", "10:30:01"};

// The views point into the texts that latest holds, so the result must not outlive it.
std::vector<QuoteFields> FieldsOf(const LatestQuotes& latest) {
  std::vector<QuoteFields> quotes;
  for (const GetLatestData& quote : latest.data) {
    quotes.push_back({latest.Text(quote.CurrencyCHName), latest.Text(quote.CurrencyENName),
                      latest.Text(quote.ForeignBuy), latest.Text(quote.PublishDate),
                      latest.Text(quote.PublishTime)});
  }
  return quotes;
}

class GetLatestTest : public ScriptedServerTest {
 protected:
  // The result may outlive the client and roots, both gone on return: it shares ownership of its
  // texts, and the new/delete resource lasts as long as the program.
  LatestQuotes Fetch() {
    const std::string roots = EmbeddableRoots(Certificates().ca_pem);
    QuoteClient client({Authority(), "www.bank.test", roots});
    return GetLatest(client, *std::pmr::new_delete_resource());
  }

  // The head of a request that the client sends, after its request line.
  std::string Head() const {
    // The order is that of the wire, not of LatestRequestHeaders: Host, User-Agent and
    // Content-Length lead, the other given headers follow alphabetically, and Accept-Encoding
    // closes. Host and Accept-Encoding are not in that list; the HTTPS client adds them.
    return "Host: " + Authority() +
           "\r\n"
           "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
           "like Gecko) Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76\r\n"
           "Content-Length: 0\r\n"
           "Accept: */*\r\n"
           "Accept-Language: zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/json\r\n"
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
};

TEST_F(GetLatestTest, SendsTheBrowserRequestByteForByte) {
  Serve({Answer(200, kQuotes)});
  const LatestQuotes result = Fetch();
  // The error is dereferenced only when the assertion fails, which is when there is one.
  ASSERT_FALSE(result.error) << *result.error;
  EXPECT_THAT(FieldsOf(result), ::testing::ElementsAre(kDollar));
  const std::vector<CapturedRequest> requests = server_->requests();
  // Must stop the test on a mismatch, as the checks below index the first request.
  ASSERT_EQ(requests.size(), 1u);
  // The head ends in the blank line, so equality also proves that no body byte follows it.
  EXPECT_EQ(requests[0].bytes, "POST /exchanges/ns/getLatest HTTP/1.1\r\n" + Head());
  EXPECT_EQ(requests[0].alpn_offer, "http/1.1");
  EXPECT_EQ(requests[0].server_name, "localhost");
}

TEST_F(GetLatestTest, LetsOnlyTheBodyDecide) {
  ScriptedResponse gzipped = Answer(200, kQuotes);
  gzipped.gzip = true;
  // Syntax is judged first, then types, then the code. With CODE -7, a bare \xff is a syntax
  // error, the same byte inside quotes makes data a string of the wrong type, and only an answer
  // that decodes whole reports -7. A 500 whose code is 0 succeeds.
  const struct {
    ScriptedResponse response;
    std::vector<QuoteFields> data;
    std::optional<std::string> error;
  } cases[] = {
      {gzipped, {kDollar}, std::nullopt},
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
    // Fetch builds a new client for each case, so no kept connection carries over to the next.
    Serve({c.response});
    const LatestQuotes result = Fetch();
    // Compares optionals, so a success must have no error at all, not merely an empty one.
    EXPECT_EQ(result.error, c.error) << c.response.body;
    EXPECT_THAT(FieldsOf(result), ::testing::ElementsAreArray(c.data)) << c.response.body;
  }
}

// A global, because exchange_ended is a plain function pointer and cannot carry a counter of its
// own.
int exchanges_ended = 0;
void CountExchangeEnded() { ++exchanges_ended; }

// The caller hears of the end of the exchange once, before the answer is decoded: also when the
// exchange fails, and when the answer does not decode.
TEST_F(GetLatestTest, SaysOnceWhenTheExchangeHasEnded) {
  const std::string roots = EmbeddableRoots(Certificates().ca_pem);
  const struct {
    ScriptedResponse response;
    bool exchange_fails;
  } cases[] = {
      {Answer(200, kQuotes), false},
      {Answer(200, "<html>"), false},
      {Redirect(302, "http://plain.test/"), true},
  };
  for (const auto& c : cases) {
    Serve({c.response});
    QuoteClient client({Authority(), "www.bank.test", roots, CountExchangeEnded});
    // Reset for each case, so that the count of 1 belongs to this GetLatest alone.
    exchanges_ended = 0;
    const LatestQuotes result = GetLatest(client, *std::pmr::new_delete_resource());
    EXPECT_EQ(exchanges_ended, 1) << c.response.body;
    // Tells the two kinds of failure apart: an exchange error starts with "Post ", while the
    // "<html>" answer also gives an error, but one of decoding, and so counts as false here.
    EXPECT_EQ(result.error.has_value() && result.error->starts_with("Post "), c.exchange_fails)
        << c.response.body;
  }
}

// A refused answer's body is echoed in the error, but only its first kilobyte.
TEST_F(GetLatestTest, EchoesTheStartOfALongRefusal) {
  const auto refusal = [](const std::string& message) {
    return R"({"code":1,"message":")" + message + R"("})";
  };
  // The wrapping takes 23 bytes, 21 before the message and 2 after: 1,001 letters make exactly
  // 1,024 bytes, echoed whole, and one more makes 1,025, which is cut.
  const std::string exact = refusal(std::string(1'001, 'a'));
  const std::string longer = refusal(std::string(1'002, 'a'));
  // The first 美 fills bytes 1,022 to 1,024, across the limit, so the echo stops at 1,022. The
  // total is 23 + 1,001 + 6 = 1,030.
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
  // Guards the arithmetic above: if the wrapping changed length, the cases would no longer sit on
  // the limit.
  ASSERT_EQ(exact.size(), 1'024u);
  for (const auto& c : cases) {
    Serve({Answer(200, c.body)});
    EXPECT_EQ(Fetch().error, "resp code is 1, body is " + c.echoed) << c.body.size();
  }
}

}  // namespace
}  // namespace quorvant
