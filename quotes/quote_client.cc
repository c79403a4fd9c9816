/*
 * Sends one HTTPS POST with an empty body, carrying a browser's headers, and turns the answer into
 * quotes or an error text. GetLatest stops at the first failure: of the exchange, then of the
 * decoding, then a nonzero code in the body. The quotes hold offsets instead of characters, so the
 * body moves into shared storage before it is decoded and leaves together with them.
 */
#include "quotes/quote_client.h"

#include <utility>
#include <vector>

#include "quotes/answer_envelope.h"
#include "quotes/https/https_client.h"
#include "quotes/latest_body_decoder.h"
#include "text/quoted_text.h"

namespace quorvant {
namespace {

std::string LatestQuotesEndpoint(const std::string& api_host) {
  return "https://" + api_host + "/exchanges/ns/getLatest";
}

// The fields of a browser's call from the bank's web site, under their names on the wire.
std::vector<HeaderField> LatestRequestHeaders(const std::string& site_host) {
  const std::string origin = "https://" + site_host;
  return {
      {"Accept", "*/*"},
      {"Accept-Language", "zh-CN,zh;q=0.9,en;q=0.8,en-GB;q=0.7,en-US;q=0.6"},
      {"Connection", "keep-alive"},
      {"Content-Length", "0"},
      {"Dnt", "1"},
      {"Origin", origin},
      {"Referer", origin + "/"},
      {"Sec-Fetch-Dest", "empty"},
      {"Sec-Fetch-Mode", "cors"},
      {"Sec-Fetch-Site", "same-site"},
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/116.0.0.0 Safari/537.36 Edg/116.0.1938.76"},
      {"Sec-Ch-Ua", R"("Chromium";v="116", "Not)A;Brand";v="24", "Microsoft Edge";v="116")"},
      {"Sec-Ch-Ua-Mobile", "?0"},
      {"Sec-Ch-Ua-Platform", R"("Windows")"},
      {"Content-Type", "application/json"},
  };
}

// A failure carries no texts: data is empty, so nothing needs them, and the member keeps its
// nullptr.
LatestQuotes Failure(std::string error) { return {{}, std::move(error)}; }

}  // namespace

QuoteClient::QuoteClient(const QuoteClientConfig& config)
    : config_(config),
      https_(std::make_unique<HttpsClient>(
          config.roots,
          BodyCap{kMaxBodyBytes, AnswerTooLarge::BodyExceeds(kMaxBodyBytes).what()})) {}

// Defined here because the header only declares HttpsClient, and unique_ptr needs the complete
// type to delete it.
QuoteClient::~QuoteClient() = default;

LatestQuotes GetLatest(QuoteClient& client, std::pmr::memory_resource& memory) {
  HttpsResponse response = client.https_->PostEmpty(LatestQuotesEndpoint(client.config_.api_host),
                                                    LatestRequestHeaders(client.config_.site_host));
  // Stands before the error check, so that a failed exchange is announced too.
  if (client.config_.exchange_ended != nullptr) client.config_.exchange_ended();
  if (response.error) return Failure(std::move(*response.error));
  // The quotes refer to the body's texts: it is kept with them.
  auto texts = std::make_shared<QuoteTexts>(std::move(response.body), &memory);
  // Reads texts->body, since response.body has been moved from, and the offsets must count in the
  // string that is kept.
  DecodedLatestBody decoded =
      DecodeLatestBody(texts->body, texts->made, client.config_.table_shape, memory);
  if (decoded.error) return Failure(std::move(*decoded.error));
  // Only the bank's code tells success; the HTTP status is never looked at.
  if (decoded.body.Code != 0) {
    return Failure("resp code is " + std::to_string(decoded.body.Code) + ", body is " +
                   EchoedText(texts->body));
  }
  return {std::move(decoded.body.Data), std::nullopt, std::move(texts)};
}

}  // namespace quorvant
