#include "quotes/https/curl_options.h"

#include <new>

namespace quorvant {

void CurlOptions::Check(CURLoption option, CURLcode code) {
  if (code == CURLE_OK) return;
  // An option whose text libcurl could not copy was not refused.
  if (code == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
  const curl_easyoption* known = curl_easy_option_by_id(option);
  error_ = "libcurl refused the option CURLOPT_" +
           (known ? std::string(known->name) : std::to_string(option)) + ": " +
           curl_easy_strerror(code);
}

}  // namespace quorvant
