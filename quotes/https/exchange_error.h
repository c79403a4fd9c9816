#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace quorvant {

// How a failure of the request to url reads: "Post "URL": cause", the URL quoted.
std::string RequestError(std::string_view url, std::string_view cause);

// Why one request of an exchange failed, as the client learnt it.
struct RequestFailure {
  CURLcode code = CURLE_OK;    // libcurl's result: not CURLE_OK
  std::string reason;          // the client's own reason, which comes first; empty when it has none
  std::string curl_message;    // libcurl's words on this failure; empty when it has none
  bool head_complete = false;  // the head of the final answer had arrived
  int followed = 0;            // redirects before this request
  long verify_result = 0;      // the verification error of the server's certificate, when refused
  bool tls_close_arrived = false;  // TLS's close_notify came during the request
};

// The exchange's error for the failed request to url. Until the answer's head has arrived, the
// error names the request; after it, the body's reading failed, and that says it all.
std::string ExchangeError(std::string_view url, const RequestFailure& failure);

}  // namespace quorvant
