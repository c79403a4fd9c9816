#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/https/body_cap.h"
#include "quotes/https/request_head.h"
#include "quotes/https/trust_store.h"

namespace quorvant {

struct HttpsResponse {
  std::string body;                  // decompressed
  std::optional<std::string> error;  // set when the exchange failed; body is then empty
};

// One limit covers the whole exchange: the name lookup, every redirect hop and the reading of the
// body.
inline constexpr std::chrono::seconds kExchangeTimeLimit{5};

// What the client accepts of the head lines of one request's answer, counted apart for its heads
// (informational ones included) and for a chunked body's trailer. They lie below what libcurl
// itself refuses (300 KiB of head, of which a line may take 100 KiB; 5000 lines in 8.17), so an
// answer past them is refused in the client's words under every libcurl, and libcurl, which
// keeps every line, keeps no more.
inline constexpr std::size_t kMaxHeadLines = 1'000;
inline constexpr std::size_t kMaxHeadBytes = std::size_t{200} << 10;

// An HTTPS/1.1 client that trusts only the roots it is given and never goes through a proxy.
// It keeps its connection for the next exchange.
class HttpsClient {
 public:
  // roots: in the form EmbeddableRoots gives, outliving the client. An answer's body is read up
  // to body_cap.
  HttpsClient(std::string_view roots, BodyCap body_cap);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  // POSTs an empty body to url with fields (see RequestHeadLines), follows redirects as
  // RedirectChain leads and reads the whole answer, whatever its status. Only a body coded as
  // plain "gzip" is inflated; a body beyond the cap (in the cap's words) or one still arriving at
  // the time limit fails the exchange, said as ExchangeError words it.
  HttpsResponse PostEmpty(const std::string& url, const std::vector<HeaderField>& fields);

 private:
  TrustStore trust_store_;  // made when libcurl first sets up a TLS connection
  BodyCap body_cap_;
  void* curl_;                      // CURL*
  char error_buffer_[256];          // CURL_ERROR_SIZE
  std::string setup_error_;         // an option libcurl refused: every exchange fails with it
  bool tls_close_arrived_ = false;  // TLS's close_notify came during the request under way
};

}  // namespace quorvant
