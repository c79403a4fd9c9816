/*
 * Sends an empty POST over HTTPS and follows redirects by hand, on one libcurl handle that the
 * constructor sets up and every hop reuses. PostEmpty builds the head lines for each hop, and
 * Perform runs the transfer while the two callbacks fill the Hop with status and body. PostEmpty
 * then returns the body, returns an error or moves the target URL on. All hops share one deadline,
 * and the handle's error buffer is cleared before each transfer.
 */
#include "quotes/https_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <utility>

#include "quotes/quoted_text.h"

namespace quorvant {
namespace {

constexpr int kMaxRedirects = 10;

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
  // Copied because the text belongs to libcurl and is freed with curl_free; a part that is absent
  // gives an empty string.
  std::string result(text);
  curl_free(text);
  return result;
}

// The head as it goes out: User-Agent and, for a POST, Content-Length lead; the other fields
// follow in byte order of their names, and Accept-Encoding closes it.
HeaderList HeadLines(const std::vector<HeaderField>& fields, bool post) {
  std::vector<const HeaderField*> sorted;
  const HeaderField* user_agent = nullptr;
  for (const HeaderField& field : fields) {
    if (field.name == "User-Agent") {
      user_agent = &field;
    } else if (field.name != "Content-Length" && (post || field.name != "Content-Type")) {
      sorted.push_back(&field);
    }
  }
  // Stable, so that fields of the same name go out in the caller's order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const HeaderField* a, const HeaderField* b) { return a->name < b->name; });
  std::vector<std::string> lines;
  if (user_agent) lines.push_back("User-Agent: " + user_agent->value);
  if (post) lines.push_back("Content-Length: 0");  // the length of the empty body
  for (const HeaderField* field : sorted) lines.push_back(field->name + ": " + field->value);
  lines.push_back("Accept-Encoding: gzip");
  curl_slist* list = nullptr;
  // The first append, on a null list, creates it. Each one copies its line, so the list outlives
  // lines.
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return HeaderList(list);
}

// libcurl calls this with the SSL_CTX it has just prepared. The set1 call takes a reference of its
// own, so freeing that context leaves the client's store alive.
CURLcode InstallTrustStore(CURL*, void* ssl_ctx, void* trust_store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(trust_store));
  return CURLE_OK;
}

// The text says "Post" even for a hop that a redirect has turned into a GET.
std::string ClientError(const std::string& url, const std::string& cause) {
  return "Post " + QuotedText(url) + ": " + cause;
}

HttpsResponse Failure(std::string error) { return {{}, std::move(error)}; }

bool ChangesToGet(long status) { return status == 301 || status == 302 || status == 303; }
bool IsRedirect(long status) { return ChangesToGet(status) || status == 307 || status == 308; }

// One request and what came back for it.
struct Hop {
  std::string url;
  bool post = true;
  // Borrowed: PostEmpty holds the list until the transfer is over, because libcurl does not copy
  // it.
  curl_slist* head_lines = nullptr;
  CURLcode result = CURLE_OK;
  std::string error;           // the transfer's own text when result is not CURLE_OK
  bool head_complete = false;  // the final response head has arrived
  long status = 0;
  std::string location;  // empty when the answer has none
  std::string body;
  CURL* curl = nullptr;
};

// libcurl calls this once for each header line, line end included, so a bare line end marks the
// end of a head. After a 100 the flag stays false; the 200 that follows sets it.
std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    curl_easy_getinfo(hop.curl, CURLINFO_RESPONSE_CODE, &hop.status);
    if (hop.status >= 200) hop.head_complete = true;  // informational heads precede the answer
  }
  // Any other count would make libcurl abort the transfer.
  return size * count;
}

std::size_t OnBodyData(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Hop*>(user)->body.append(data, size * count);
  return size * count;
}

void Perform(CURL* curl, char* error_buffer, Hop& hop,
             std::chrono::steady_clock::time_point deadline) {
  hop.curl = curl;
  curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
  // Both branches set the method, because the handle remembers the one from the hop before:
  // without HTTPGET, a GET after a 303 would still go out as a POST.
  if (hop.post) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, hop.head_lines);
  // At least 1 ms: 0 would mean no limit at all.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  // With 0.4 ms left, rounding up gives 1; a deadline already past gives a negative count, which
  // is raised to 1 as well.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long>(left.count(), 1)));
  // The handle keeps these pointers after hop is gone, so they are set anew before each transfer.
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
  // Cleared so that an earlier hop's text is not taken for this one's; when libcurl writes
  // nothing, its general text for the code is used.
  error_buffer[0] = '\0';
  hop.result = curl_easy_perform(curl);
  if (hop.result != CURLE_OK) {
    hop.error = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(hop.result);
  }
  curl_header* location = nullptr;
  if (hop.head_complete &&
      curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
    // libcurl leaves the line end in a value that is empty.
    hop.location = location->value;
    // For a value of only "\r\n" the search gives npos, and npos + 1 is 0, so the whole string is
    // erased and the location counts as absent.
    hop.location.erase(hop.location.find_last_not_of("\r\n") + 1);
  }
}

}  // namespace

HttpsClient::HttpsClient(std::string_view root_bundle_pem)
    : trust_store_(LoadTrustStore(root_bundle_pem)), curl_(curl_easy_init()), error_buffer_() {
  // libcurl may write up to this many bytes into the buffer.
  static_assert(sizeof error_buffer_ == CURL_ERROR_SIZE);
  CURL* curl = static_cast<CURL*>(curl_);
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer_);
  // Holds for each transfer, beside the scheme check that PostEmpty makes on redirects.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
  curl_easy_setopt(
      curl, CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  // Only our roots: neither the CA file nor the CA directory built into libcurl.
  curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, InstallTrustStore);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, trust_store_.get());
  // Decodes gzip answers; the Accept-Encoding line itself is one of ours.
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeaderLine);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBodyData);
}

// The handle goes first, while the error buffer and the store it points to still exist.
HttpsClient::~HttpsClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpsResponse HttpsClient::PostEmpty(const std::string& url,
                                     const std::vector<HeaderField>& fields) {
  // Set once, so that redirects use up the same time limit instead of each starting a new one.
  const auto deadline = std::chrono::steady_clock::now() + kExchangeTimeLimit;
  std::unique_ptr<CURLU, UrlDeleter> target(curl_url());
  if (const CURLUcode code = curl_url_set(target.get(), CURLUPART_URL, url.c_str(), 0)) {
    return Failure("parse " + QuotedText(url) + ": " + curl_url_strerror(code));
  }
  bool post = true;
  // libcurl is not told to follow locations, so each turn is one request; the loop ends only by a
  // return.
  for (int redirects = 0;; ++redirects) {
    const HeaderList head_lines = HeadLines(fields, post);
    Hop hop;
    hop.url = UrlPart(target.get(), CURLUPART_URL);
    hop.post = post;
    hop.head_lines = head_lines.get();
    Perform(static_cast<CURL*>(curl_), error_buffer_, hop, deadline);
    // Without a complete final head there is no answer to judge, so the error names the URL asked.
    if (!hop.head_complete) {
      if (hop.result == CURLE_OPERATION_TIMEDOUT) {
        hop.error += " (client time limit exceeded while awaiting headers)";
      }
      return Failure(ClientError(hop.url, hop.error));
    }
    // Any other status ends the exchange here, and so does a redirect without a location: a 404
    // gives its body and no error.
    if (!IsRedirect(hop.status) || hop.location.empty()) {
      // Past the head, a failure is the body reader's own.
      if (hop.result == CURLE_OPERATION_TIMEDOUT) {
        return Failure(hop.error + " (client time limit exceeded while reading body)");
      }
      if (hop.result != CURLE_OK) return Failure(hop.error);
      return {std::move(hop.body), std::nullopt};
    }
    // A relative location resolves against the URL that answered.
    if (const CURLUcode code =
            curl_url_set(target.get(), CURLUPART_URL, hop.location.c_str(),
                         CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE)) {
      return Failure(ClientError(hop.url, "failed to parse Location header " +
                                              QuotedText(hop.location) + ": " +
                                              curl_url_strerror(code)));
    }
    // redirects counts those already followed: ten are allowed, so the eleventh answer that
    // redirects is refused.
    if (redirects == kMaxRedirects)
      return Failure(ClientError(hop.location, "stopped after 10 redirects"));
    // The parse above accepts schemes libcurl does not know, so that they are refused here with
    // their name in the error.
    const std::string scheme = UrlPart(target.get(), CURLUPART_SCHEME);
    if (scheme != "https") {
      return Failure(ClientError(hop.location, "refusing to follow a redirect to scheme " +
                                                   QuotedText(scheme) + ": only https is allowed"));
    }
    // Never set back to true: a 307 after a 303 repeats the GET.
    if (ChangesToGet(hop.status)) post = false;
  }
}

}  // namespace quorvant
