#pragma once

#include <curl/curl.h>

#include <string>

namespace quorvant {

// Sets options on a libcurl handle and keeps the first refusal: the client's guarantees (no
// proxy, HTTP/1.1 only, TLS 1.2 or later, its own roots) rest on every option taking effect, so a
// refused one must fail the exchange rather than leave it weaker. An option that libcurl could not
// take for want of memory throws std::bad_alloc.
class CurlOptions {
 public:
  explicit CurlOptions(CURL* curl) : curl_(curl) {}

  template <typename Value>
  CurlOptions& Set(CURLoption option, Value value) {
    if (error_.empty()) Check(option, curl_easy_setopt(curl_, option, value));
    return *this;
  }

  // Empty while every option was taken; else names the first one refused and why.
  const std::string& error() const { return error_; }

 private:
  void Check(CURLoption option, CURLcode code);

  CURL* curl_;
  std::string error_;
};

}  // namespace quorvant
