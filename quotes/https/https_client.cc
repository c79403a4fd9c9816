#include "quotes/https/https_client.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "quotes/https/body_reader.h"
#include "quotes/https/curl_options.h"
#include "textwidth/quoted_text.h"
#include "textwidth/string_util.h"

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
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const HeaderField* a, const HeaderField* b) { return a->name < b->name; });
  std::vector<std::string> lines;
  if (user_agent) lines.push_back("User-Agent: " + user_agent->value);
  if (post) lines.push_back("Content-Length: 0");  // the length of the empty body
  for (const HeaderField* field : sorted) lines.push_back(field->name + ": " + field->value);
  lines.push_back("Accept-Encoding: gzip");
  curl_slist* list = nullptr;
  for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
  return HeaderList(list);
}

std::string ClientError(const std::string& url, const std::string& cause) {
  return "Post " + QuotedText(url) + ": " + cause;
}

HttpsResponse Failure(std::string error) { return {{}, std::move(error)}; }

bool ChangesToGet(long status) { return status == 301 || status == 302 || status == 303; }
bool IsRedirect(long status) { return ChangesToGet(status) || status == 307 || status == 308; }

// True for a Content-Encoding line's name, in any letter case.
bool IsContentEncoding(std::string_view name) { return AsciiLowercase(name) == "content-encoding"; }

std::string_view TrimOptionalWhiteSpace(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// One request and what came back for it.
struct Hop {
  std::string url;
  int followed = 0;  // redirects before this request
  bool post = true;
  TrustStore* trust_store = nullptr;
  curl_slist* head_lines = nullptr;
  std::chrono::steady_clock::time_point deadline;
  CURLcode result = CURLE_OK;
  std::string error;           // why the transfer failed, when result is not CURLE_OK
  bool head_complete = false;  // the final response head has arrived
  long status = 0;
  std::string location;  // empty when the answer has none
  // The Content-Encoding lines of the answer's head: only one that says "gzip" is inflated, so
  // that other and stacked codings reach the decoder as they came.
  int encoding_lines = 0;
  std::string encoding;
  std::optional<BodyReader> reader;  // from the first byte of the body on
  // What stopped a callback that could not go on: a fixed text, or the reader's error.
  const char* callback_error = nullptr;
  CURL* curl = nullptr;

  bool gzip() const { return encoding_lines == 1 && AsciiLowercase(encoding) == "gzip"; }
};

void OnHeaderLineOf(Hop& hop, std::string_view line) {
  if (line.substr(0, 5) == "HTTP/") {  // the status line of another response head
    hop.encoding_lines = 0;
    hop.encoding.clear();
  } else if (line == "\r\n" || line == "\n") {
    curl_easy_getinfo(hop.curl, CURLINFO_RESPONSE_CODE, &hop.status);
    if (hop.status >= 200) hop.head_complete = true;  // informational heads precede the answer
  } else if (const std::size_t colon = line.find(':');
             colon != std::string_view::npos && IsContentEncoding(line.substr(0, colon))) {
    ++hop.encoding_lines;
    hop.encoding = TrimOptionalWhiteSpace(line.substr(colon + 1));
  }
}

// libcurl's callbacks are C: no exception may leave them, and what they record when they fail is
// set without allocating, since memory may be what ran out. Returning anything but the size given
// stops the transfer.

// libcurl asks for the roots only once it sets up a TLS connection: an exchange that fails
// before, and a run that makes none, never decode them.
CURLcode InstallTrustStore(CURL*, void* ssl_ctx, void* user) noexcept {
  auto& hop = *static_cast<Hop*>(user);
  if (!hop.trust_store->InstallInto(static_cast<SSL_CTX*>(ssl_ctx))) {
    hop.callback_error = "OpenSSL could not build the trust store";
    return CURLE_OUT_OF_MEMORY;
  }
  return CURLE_OK;
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& hop = *static_cast<Hop*>(user);
  try {
    OnHeaderLineOf(hop, std::string_view(data, size * count));
    return size * count;
  } catch (const std::exception&) {
    hop.callback_error = "out of memory reading the answer's head";
    return 0;
  }
}

std::size_t OnBodyData(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& hop = *static_cast<Hop*>(user);
  try {
    if (!hop.reader) {
      hop.reader.emplace(hop.gzip(), hop.deadline);
      curl_off_t announced = -1;
      curl_easy_getinfo(hop.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced > 0) hop.reader->Expect(static_cast<std::uint64_t>(announced));
    }
    if (hop.reader->Take(std::string_view(data, size * count))) return size * count;
    hop.callback_error = hop.reader->error().c_str();
  } catch (const std::exception&) {
    hop.callback_error = "out of memory reading the body";
  }
  return 0;
}

// Why the transfer of hop failed: a callback's own reason first, libcurl's text otherwise.
std::string TransferError(const Hop& hop, const char* error_buffer) {
  if (hop.callback_error != nullptr) return hop.callback_error;
  // libcurl counts the time of this request alone, which after a redirect is what the earlier
  // ones left of the exchange's limit.
  if (hop.result == CURLE_OPERATION_TIMEDOUT && hop.followed > 0) {
    return "the exchange's time limit of " + std::to_string(kExchangeTimeLimit.count()) +
           " seconds ran out after " + std::to_string(hop.followed) +
           (hop.followed == 1 ? " redirect" : " redirects");
  }
  // libcurl reports a head line beyond its limit as running out of memory.
  if (hop.result == CURLE_OUT_OF_MEMORY && !hop.head_complete) {
    return "the answer's head has a line longer than libcurl accepts (" +
           std::to_string(CURL_MAX_HTTP_HEADER) + " bytes)";
  }
  return error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(hop.result);
}

void Perform(CURL* curl, char* error_buffer, Hop& hop) {
  hop.curl = curl;
  // At least 1 ms: 0 would mean no limit at all.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(hop.deadline - std::chrono::steady_clock::now());
  CurlOptions options(curl);
  options.Set(CURLOPT_URL, hop.url.c_str());
  if (hop.post) {
    options.Set(CURLOPT_POSTFIELDS, "").Set(CURLOPT_POSTFIELDSIZE, 0L);
  } else {
    options.Set(CURLOPT_HTTPGET, 1L);
  }
  options.Set(CURLOPT_HTTPHEADER, hop.head_lines)
      .Set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long>(left.count(), 1)))
      .Set(CURLOPT_HEADERDATA, &hop)
      .Set(CURLOPT_WRITEDATA, &hop)
      .Set(CURLOPT_SSL_CTX_DATA, &hop);
  if (!options.error().empty()) {
    hop.result = CURLE_BAD_FUNCTION_ARGUMENT;
    hop.error = options.error();
    return;
  }
  error_buffer[0] = '\0';
  hop.result = curl_easy_perform(curl);
  if (hop.result == CURLE_OK && hop.reader && !hop.reader->Finish()) {
    hop.result = CURLE_READ_ERROR;
    hop.callback_error = hop.reader->error().c_str();
  }
  if (hop.result != CURLE_OK) hop.error = TransferError(hop, error_buffer);
  curl_header* location = nullptr;
  if (hop.head_complete &&
      curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
    // libcurl leaves the line end in a value that is empty.
    hop.location = location->value;
    hop.location.erase(hop.location.find_last_not_of("\r\n") + 1);
  }
}

// Whether hop's answer ends the exchange: any but a redirect that names a location.
bool EndsExchange(const Hop& hop) {
  return !hop.head_complete || !IsRedirect(hop.status) || hop.location.empty();
}

// The result of the exchange that hop ends.
HttpsResponse Outcome(Hop& hop) {
  if (!hop.head_complete) {
    if (hop.result == CURLE_OPERATION_TIMEDOUT) {
      hop.error += " (client time limit exceeded while awaiting headers)";
    }
    return Failure(ClientError(hop.url, hop.error));
  }
  // Past the head, a failure is the body reader's own.
  if (hop.result == CURLE_OPERATION_TIMEDOUT) {
    return Failure(hop.error + " (client time limit exceeded while reading body)");
  }
  if (hop.result != CURLE_OK) return Failure(hop.error);
  return {hop.reader ? std::move(hop.reader->body()) : std::string(), std::nullopt};
}

// Points target at the location hop redirects to, with followed redirects behind it; the error
// when that redirect is not to be followed.
std::optional<std::string> FollowLocation(const Hop& hop, CURLU* target, int followed) {
  // A relative location resolves against the URL that answered.
  if (const CURLUcode code =
          curl_url_set(target, CURLUPART_URL, hop.location.c_str(),
                       CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE)) {
    return ClientError(hop.url, "failed to parse Location header " + QuotedText(hop.location) +
                                    ": " + curl_url_strerror(code));
  }
  if (followed == kMaxRedirects) {
    return ClientError(hop.location,
                       "stopped after " + std::to_string(kMaxRedirects) + " redirects");
  }
  const std::string scheme = UrlPart(target, CURLUPART_SCHEME);
  if (scheme != "https") {
    return ClientError(hop.location, "refusing to follow a redirect to scheme " +
                                         QuotedText(scheme) + ": only https is allowed");
  }
  return std::nullopt;
}

// A transfer handle, OpenSSL's default library context made first: OpenSSL 3.0 makes that context
// on first use and, when memory runs out there, goes on with a context that has no locks and
// crashes at the next use, deep inside libcurl. Made here, its failure is seen and ends the run
// as running out of memory.
CURL* NewTransferHandle() {
  if (OSSL_LIB_CTX_get0_global_default() == nullptr) throw std::bad_alloc();
  return curl_easy_init();
}

}  // namespace

HttpsClient::HttpsClient(std::string_view roots)
    : trust_store_(roots), curl_(NewTransferHandle()), error_buffer_() {
  static_assert(sizeof error_buffer_ == CURL_ERROR_SIZE);
  CURL* curl = static_cast<CURL*>(curl_);
  if (curl == nullptr) {
    setup_error_ = "libcurl could not create a transfer handle";
    return;
  }
  CurlOptions options(curl);
  options.Set(CURLOPT_NOSIGNAL, 1L)
      .Set(CURLOPT_ERRORBUFFER, error_buffer_)
      .Set(CURLOPT_PROTOCOLS_STR, "https")
      .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .Set(CURLOPT_PROXY, "")  // no proxy, whatever the environment says
      .Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                   static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3))
      // Only our roots: neither the CA file nor the CA directory built into libcurl.
      .Set(CURLOPT_CAINFO, nullptr)
      .Set(CURLOPT_CAPATH, nullptr)
      .Set(CURLOPT_SSL_CTX_FUNCTION, InstallTrustStore)
      // No CURLOPT_ACCEPT_ENCODING: the body is inflated by our own reader, under its limits.
      .Set(CURLOPT_HEADERFUNCTION, OnHeaderLine)
      .Set(CURLOPT_WRITEFUNCTION, OnBodyData);
  setup_error_ = options.error();
}

HttpsClient::~HttpsClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpsResponse HttpsClient::PostEmpty(const std::string& url,
                                     const std::vector<HeaderField>& fields) {
  const auto deadline = std::chrono::steady_clock::now() + kExchangeTimeLimit;
  if (!setup_error_.empty()) return Failure(ClientError(url, setup_error_));
  std::unique_ptr<CURLU, UrlDeleter> target(curl_url());
  if (const CURLUcode code = curl_url_set(target.get(), CURLUPART_URL, url.c_str(), 0)) {
    return Failure("parse " + QuotedText(url) + ": " + curl_url_strerror(code));
  }
  bool post = true;
  for (int followed = 0;; ++followed) {
    const HeaderList head_lines = HeadLines(fields, post);
    Hop hop;
    hop.url = UrlPart(target.get(), CURLUPART_URL);
    hop.followed = followed;
    hop.post = post;
    hop.trust_store = &trust_store_;
    hop.head_lines = head_lines.get();
    hop.deadline = deadline;
    Perform(static_cast<CURL*>(curl_), error_buffer_, hop);
    if (EndsExchange(hop)) return Outcome(hop);
    if (auto refusal = FollowLocation(hop, target.get(), followed)) {
      return Failure(*std::move(refusal));
    }
    if (ChangesToGet(hop.status)) post = false;
  }
}

}  // namespace quorvant
