#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

namespace quorvant {

// The requests of one exchange as redirects lead it on: where the next goes, whether it is still
// a POST, and when to stop. Up to kMaxRedirects redirects are followed, to https locations only;
// a 301, 302 or 303 turns the request into a GET, a 307 or 308 repeats it.
class RedirectChain {
 public:
  static constexpr int kMaxRedirects = 10;

  // Whether an answer of status leads on, when it names a location.
  static bool IsRedirect(long status);

  // Begins at url; the exchange's error when url does not parse. Here and in Follow, libcurl
  // running out of memory throws std::bad_alloc.
  std::optional<std::string> Start(const std::string& url);

  // Moves on to location, which the answer of status to the current request named (relative to
  // the current URL, or whole); the exchange's error when the redirect is not to be followed.
  std::optional<std::string> Follow(long status, const std::string& location);

  const std::string& url() const { return url_; }
  bool post() const { return post_; }
  int followed() const { return followed_; }

 private:
  struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
  };
  static CURLU* NewUrl();  // throws std::bad_alloc when libcurl could not make one

  std::unique_ptr<CURLU, UrlDeleter> target_{NewUrl()};
  std::string url_;
  bool post_ = true;
  int followed_ = 0;
};

}  // namespace quorvant
