/*
 * Drives a real libcurl handle through accepted and refused options: the error is empty until the
 * first refusal and fixed from then on.
 */
#include "quotes/https/curl_options.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvant {
namespace {

TEST(CurlOptionsTest, KeepsTheFirstRefusalByName) {
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
  ASSERT_TRUE(curl);
  CurlOptions options(curl.get());
  options.Set(CURLOPT_NOSIGNAL, 1L).Set(CURLOPT_PROTOCOLS_STR, "https");
  EXPECT_EQ(options.error(), "");
  // 999 never reaches libcurl: the refused scheme has already filled the error, so the second Set
  // does nothing.
  options.Set(CURLOPT_PROTOCOLS_STR, "no-such-scheme").Set(CURLOPT_SSLVERSION, 999L);
  EXPECT_EQ(options.error(),
            "libcurl refused the option CURLOPT_PROTOCOLS_STR: Unsupported protocol");
}

}  // namespace
}  // namespace quorvant
