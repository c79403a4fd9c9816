/*
 * Keeps the current URL in one libcurl handle, so that each Location resolves against the place
 * the last step led to. Start fills the handle; Follow then checks parsing, the redirect limit and
 * the scheme, in that order, and changes url_, post_ and followed_ only when all three pass. The
 * handle itself has moved by the time the limit or scheme refuses, so a refused chain is not one
 * to go on with.
 */
#include "quotes/https/redirect_chain.h"

#include <new>

#include "quotes/https/exchange_error.h"
#include "text/quoted_text.h"

namespace quorvant {
namespace {

// A code of libcurl's URL interface, which says running out of memory as a code of its own.
CURLUcode Checked(CURLUcode code) {
  if (code == CURLUE_OUT_OF_MEMORY) throw std::bad_alloc();
  return code;
}

// Empty when libcurl cannot give the part for a reason other than memory.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (Checked(curl_url_get(url, part, &text, 0)) != CURLUE_OK) return {};
  std::string result(text);
  curl_free(text);
  return result;
}

bool ChangesToGet(long status) { return status == 301 || status == 302 || status == 303; }

}  // namespace

CURLU* RedirectChain::NewUrl() {
  CURLU* url = curl_url();
  if (url == nullptr) throw std::bad_alloc();
  return url;
}

bool RedirectChain::IsRedirect(long status) {
  return ChangesToGet(status) || status == 307 || status == 308;
}

std::optional<std::string> RedirectChain::Start(const std::string& url) {
  if (const CURLUcode code = Checked(curl_url_set(target_.get(), CURLUPART_URL, url.c_str(), 0))) {
    return "parse " + QuotedText(url) + ": " + curl_url_strerror(code);
  }
  url_ = UrlPart(target_.get(), CURLUPART_URL);
  return std::nullopt;
}

std::optional<std::string> RedirectChain::Follow(long status, const std::string& location) {
  // Schemes unknown to libcurl must parse too, so that the https check below is what refuses them.
  if (const CURLUcode code =
          Checked(curl_url_set(target_.get(), CURLUPART_URL, location.c_str(),
                               CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE))) {
    return RequestError(url_, "failed to parse Location header " +
                                  QuotedText(EchoedText(location)) + ": " +
                                  curl_url_strerror(code));
  }
  if (followed_ == kMaxRedirects) {
    return RequestError(location, "stopped after " + std::to_string(kMaxRedirects) + " redirects");
  }
  const std::string scheme = UrlPart(target_.get(), CURLUPART_SCHEME);
  if (scheme != "https") {
    return RequestError(location, "refusing to follow a redirect to scheme " + QuotedText(scheme) +
                                      ": only https is allowed");
  }
  url_ = UrlPart(target_.get(), CURLUPART_URL);
  // Never set back: a 307 after a 303 stays a GET.
  if (ChangesToGet(status)) post_ = false;
  ++followed_;
  return std::nullopt;
}

}  // namespace quorvant
