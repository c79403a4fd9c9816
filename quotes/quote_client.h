#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

#include "quotes/quote_records.h"

namespace quorvant {

class HttpsClient;

struct QuoteClientConfig {
  std::string api_host;   // host, or host:port, of the latest-quotes interface
  std::string site_host;  // host of the bank's web site, for Origin and Referer
  // The trusted roots as EmbeddableRoots gives them; they must outlive the client.
  std::string_view roots;
  // Called by GetLatest once the exchange has ended, the body in or the exchange failed, before
  // anything of the answer is decoded: where the caller gives up the network.
  void (*exchange_ended)() = nullptr;
  // The table that the quotes are drawn in, which the answer's limits count against.
  QuoteTableShape table_shape = {};
};

// A client of the bank's interface, with its own trust store and a connection it keeps from one
// GetLatest to the next; the program builds one for its single exchange. Building it sends
// nothing.
class QuoteClient {
 public:
  explicit QuoteClient(const QuoteClientConfig& config);
  ~QuoteClient();
  QuoteClient(const QuoteClient&) = delete;
  QuoteClient& operator=(const QuoteClient&) = delete;

 private:
  friend LatestQuotes GetLatest(QuoteClient& client, std::pmr::memory_resource& memory);

  QuoteClientConfig config_;
  std::unique_ptr<HttpsClient> https_;
};

// One exchange with the bank: POSTs the request, reads the answer (then calls the config's
// exchange_ended), decodes it, and gives its quotes when its code is 0, or else the text of the
// first error. The quotes and the texts that decoding makes draw on memory, which may refuse them
// (AnswerTooLarge, thrown); the body is capped on its own.
LatestQuotes GetLatest(QuoteClient& client, std::pmr::memory_resource& memory);

}  // namespace quorvant
