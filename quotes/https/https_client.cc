#include "quotes/https/https_client.h"

#include <curl/curl.h>
#include <openssl/conf.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>
#include <optional>
#include <utility>

#include "quotes/https/allocation_watch.h"
#include "quotes/https/body_reader.h"
#include "quotes/https/curl_options.h"
#include "quotes/https/exchange_error.h"
#include "quotes/https/libcurl_global.h"
#include "quotes/https/redirect_chain.h"
#include "text/string_util.h"

namespace quorvant {
namespace {

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// libcurl gives back null when it could not add a line, and leaves the list as it was.
HeaderList CurlHeaderList(const std::vector<std::string>& lines) {
  HeaderList list;
  for (const std::string& line : lines) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (head == nullptr) throw std::bad_alloc();
    if (!list) list.reset(head);  // a list once begun keeps its head
  }
  return list;
}

HttpsResponse Failure(std::string error) { return {{}, std::move(error)}; }

// True for a Content-Encoding line's name, in any letter case.
bool IsContentEncoding(std::string_view name) { return AsciiLowercase(name) == "content-encoding"; }

std::string_view TrimOptionalWhiteSpace(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The head lines of one part of an answer so far: its heads, or its trailer.
struct HeadPart {
  const char* name;
  std::size_t lines = 0;
  std::size_t bytes = 0;

  // Counts a line of size bytes; false once the part is past a limit.
  bool Add(std::size_t size) {
    ++lines;
    bytes += size;
    return lines <= kMaxHeadLines && bytes <= kMaxHeadBytes;
  }
  // Which limit the part passed.
  std::string Excess() const {
    return std::string("the answer's ") + name + " has more than " +
           (lines > kMaxHeadLines ? std::to_string(kMaxHeadLines) + " lines"
                                  : std::to_string(kMaxHeadBytes) + " bytes");
  }
};

// What libcurl's callbacks learn of the answer to one request as it arrives.
struct Reception {
  Reception(TrustStore* store, bool* tls_close, const BodyCap* cap, CURL* handle,
            std::chrono::steady_clock::time_point end)
      : trust_store(store),
        tls_close_arrived(tls_close),
        body_cap(cap),
        curl(handle),
        deadline(end) {}

  TrustStore* trust_store;
  bool* tls_close_arrived;  // the client's: whether TLS's close_notify came during the request
  const BodyCap* body_cap;
  CURL* curl;
  std::chrono::steady_clock::time_point deadline;
  bool head_complete = false;  // the final answer's head has arrived
  HeadPart head{"head"};
  HeadPart trailer{"trailer"};
  const HeadPart* too_large = nullptr;  // the part that passed a limit
  long status = 0;
  std::string location;  // empty when the answer has none
  // The Content-Encoding lines of the answer's head: only one that says "gzip" is inflated, so
  // that other and stacked codings reach the caller as they came.
  int encoding_lines = 0;
  std::string encoding;
  std::optional<BodyReader> reader;  // from the first byte of the body on
  // What stopped a callback that could not go on: a fixed text, or the reader's error.
  const char* callback_error = nullptr;
  bool out_of_memory = false;  // a callback could not allocate
  // What else a callback threw: a fault of the program, thrown on once libcurl has returned, in
  // its own words rather than as running out of memory.
  std::exception_ptr fault;

  bool gzip() const { return encoding_lines == 1 && AsciiLowercase(encoding) == "gzip"; }
  // Whether the answer sends the exchange on to another request.
  bool redirects() const {
    return head_complete && RedirectChain::IsRedirect(status) && !location.empty();
  }
};

// The refusal of a head of status 101, which libcurl would take for the final answer's and what
// follows it for the body.
constexpr char kSwitchedProtocols[] =
    "the server switched protocols (status 101), though the request asked for no upgrade";

// Takes in one head line; false once its part is past a limit or the answer is refused.
bool OnHeaderLineOf(Reception& reception, std::string_view line) {
  // After the final head, libcurl hands on the lines of a chunked body's trailer.
  HeadPart& part = reception.head_complete ? reception.trailer : reception.head;
  if (!part.Add(line.size())) {
    reception.too_large = &part;
    return false;
  }
  if (reception.head_complete) return true;
  if (line.substr(0, 5) == "HTTP/") {  // the status line of another response head
    reception.encoding_lines = 0;
    reception.encoding.clear();
  } else if (line == "\r\n" || line == "\n") {
    curl_easy_getinfo(reception.curl, CURLINFO_RESPONSE_CODE, &reception.status);
    if (reception.status == 101) {
      reception.callback_error = kSwitchedProtocols;
      return false;
    }
    // Informational heads precede the answer.
    if (reception.status >= 200) reception.head_complete = true;
  } else if (const std::size_t colon = line.find(':');
             colon != std::string_view::npos && IsContentEncoding(line.substr(0, colon))) {
    ++reception.encoding_lines;
    reception.encoding = TrimOptionalWhiteSpace(line.substr(colon + 1));
  }
  return true;
}

// libcurl's callbacks are C: no exception may leave them, and what they record when they fail is
// set without allocating, since memory may be what ran out. Returning anything but the size given
// stops the transfer.

// Notes TLS's close_notify as it arrives. A connection may serve more than one request, so what
// it notes goes to the client, which outlives every connection.
void OnTlsMessage(int sent, int, int content_type, const void* message, std::size_t size, SSL*,
                  void* tls_close_arrived) noexcept {
  const auto* alert = static_cast<const unsigned char*>(message);
  if (!sent && content_type == SSL3_RT_ALERT && size == 2 && alert[1] == SSL_AD_CLOSE_NOTIFY) {
    *static_cast<bool*>(tls_close_arrived) = true;
  }
}

// libcurl asks for the roots only once it sets up a TLS connection: an exchange that fails
// before, and a run that makes none, never decode them.
CURLcode SetUpTlsContext(CURL*, void* ssl_ctx, void* user) noexcept {
  auto& reception = *static_cast<Reception*>(user);
  SSL_CTX* context = static_cast<SSL_CTX*>(ssl_ctx);
  if (!reception.trust_store->InstallInto(context)) {
    reception.out_of_memory = true;
    return CURLE_OUT_OF_MEMORY;
  }
  WatchTlsAllocations(context);
  SSL_CTX_set_msg_callback(context, OnTlsMessage);
  SSL_CTX_set_msg_callback_arg(context, reception.tls_close_arrived);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF  // OpenSSL 3's: LibreSSL always reports such an end
  // An end of the connection without TLS's close_notify is then taken for a close under every
  // libcurl, as libcurl 7.88 takes it with or without the option, where libcurl 8.14 would pass on
  // OpenSSL's own words: whether the close came is told by OnTlsMessage, not by the library.
  SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
  return CURLE_OK;
}

std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& reception = *static_cast<Reception*>(user);
  try {
    return OnHeaderLineOf(reception, std::string_view(data, size * count)) ? size * count : 0;
  } catch (const std::bad_alloc&) {
    reception.out_of_memory = true;
  } catch (...) {
    reception.fault = std::current_exception();
  }
  return 0;
}

std::size_t OnBodyData(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& reception = *static_cast<Reception*>(user);
  try {
    if (!reception.reader) {
      reception.reader.emplace(reception.gzip(), reception.deadline, *reception.body_cap);
      curl_off_t announced = -1;
      curl_easy_getinfo(reception.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      if (announced > 0) reception.reader->Expect(static_cast<std::uint64_t>(announced));
    }
    if (reception.reader->Take(std::string_view(data, size * count))) return size * count;
    reception.callback_error = reception.reader->error().c_str();
  } catch (const std::bad_alloc&) {
    reception.out_of_memory = true;
  } catch (...) {
    reception.fault = std::current_exception();
  }
  return 0;
}

// Points curl at the request that chain stands at, with head_lines, its answer to reach
// reception; the error of the first option libcurl refused, empty when it took them all.
std::string PrepareRequest(CURL* curl, const RedirectChain& chain, curl_slist* head_lines,
                           Reception& reception) {
  // At least 1 ms: 0 would mean no limit at all.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(reception.deadline -
                                                                 std::chrono::steady_clock::now());
  CurlOptions options(curl);
  options.Set(CURLOPT_URL, chain.url().c_str());
  if (chain.post()) {
    options.Set(CURLOPT_POSTFIELDS, "").Set(CURLOPT_POSTFIELDSIZE, 0L);
  } else {
    options.Set(CURLOPT_HTTPGET, 1L);
  }
  options.Set(CURLOPT_HTTPHEADER, head_lines)
      .Set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long>(left.count(), 1)))
      .Set(CURLOPT_HEADERDATA, &reception)
      .Set(CURLOPT_WRITEDATA, &reception)
      .Set(CURLOPT_SSL_CTX_DATA, &reception);
  return options.error();
}

// The Location of the answer's head; empty when it has none.
std::string LocationOf(CURL* curl) {
  curl_header* location = nullptr;
  if (curl_easy_header(curl, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK) return {};
  // libcurl leaves the line end in a value that is empty.
  std::string value = location->value;
  value.erase(value.find_last_not_of("\r\n") + 1);
  return value;
}

// Whether the end of the connection is what ended the answer whose transfer went well: its head
// did not come whole, or its body has neither a length that libcurl knows (a Content-Length, or
// none for a status that has no body) nor a transfer coding that ends in chunked.
bool EndedByTheConnection(CURL* curl, const Reception& reception) {
  if (!reception.head_complete) return true;
  curl_off_t length = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) return false;
  curl_header* line = nullptr;
  if (curl_easy_header(curl, "Transfer-Encoding", 0, CURLH_HEADER, -1, &line) != CURLHE_OK) {
    return true;
  }
  // The last coding applied, the last of the last line, is the one that frames the body.
  curl_easy_header(curl, "Transfer-Encoding", line->amount - 1, CURLH_HEADER, -1, &line);
  const std::string_view codings = line->value;
  const std::size_t last = codings.rfind(',');
  return AsciiLowercase(TrimOptionalWhiteSpace(
             codings.substr(last == std::string_view::npos ? 0 : last + 1))) != "chunked";
}

// Whether this request had its TLS connection: one it set up, its handshake done, or one that
// an earlier request left open.
bool HadConnection(CURL* curl) {
  curl_off_t handshake_done = 0;
  curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &handshake_done);
  long new_connections = 0;
  curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &new_connections);
  return handshake_done > 0 || new_connections == 0;
}

// Whether a failed request ran out of memory, in whatever words libcurl and OpenSSL said it.
bool RanOutOfMemory(CURL* curl, unsigned long failed_before) {
  NoteQueuedTlsErrors();
  if (FailedAllocations() != failed_before) return true;
  long verify_result = X509_V_OK;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify_result);
  return verify_result == X509_V_ERR_OUT_OF_MEM;
}

// Sends the request that chain stands at, with head_lines, and gathers its answer in reception;
// why it failed, when it did.
std::optional<RequestFailure> Perform(CURL* curl, const char* error_buffer,
                                      const RedirectChain& chain, curl_slist* head_lines,
                                      Reception& reception) {
  RequestFailure failure;
  failure.followed = chain.followed();
  failure.reason = PrepareRequest(curl, chain, head_lines, reception);
  if (!failure.reason.empty()) {
    failure.code = CURLE_BAD_FUNCTION_ARGUMENT;
    return failure;
  }
  const unsigned long failed_before = FailedAllocations();
  // What OpenSSL queues from here on is this request's, and so is an ENOMEM, which the C library
  // leaves when an allocation fails that OpenSSL words as another failure.
  ERR_clear_error();
  errno = 0;
  *reception.tls_close_arrived = false;
  failure.code = curl_easy_perform(curl);
  const bool enomem = errno == ENOMEM;
  if (reception.fault) std::rethrow_exception(reception.fault);
  failure.tls_close_arrived = *reception.tls_close_arrived;
  if (failure.code == CURLE_OK && !failure.tls_close_arrived &&
      EndedByTheConnection(curl, reception)) {
    // Without TLS's close, whole only as far as anyone who could cut the connection knows: as
    // partial as an answer whose framing the end cut short.
    failure.code = CURLE_PARTIAL_FILE;
  } else if (failure.code == CURLE_OK && reception.reader && !reception.reader->Finish()) {
    failure.code = CURLE_READ_ERROR;
    reception.callback_error = reception.reader->error().c_str();
  }
  if (reception.head_complete) reception.location = LocationOf(curl);
  if (failure.code == CURLE_OK) return std::nullopt;
  // libcurl says CURLE_OUT_OF_MEMORY without a word of its own for a head line beyond its limit,
  // which comes once the request has its connection, and also for some allocations of OpenSSL's
  // in setting one up, which the watch does not see.
  const bool head_line_too_long = failure.code == CURLE_OUT_OF_MEMORY && !reception.head_complete &&
                                  error_buffer[0] == '\0' && HadConnection(curl);
  if (reception.out_of_memory || enomem || RanOutOfMemory(curl, failed_before) ||
      (failure.code == CURLE_OUT_OF_MEMORY && !head_line_too_long)) {
    throw std::bad_alloc();
  }
  if (reception.callback_error != nullptr) failure.reason = reception.callback_error;
  if (reception.too_large != nullptr) failure.reason = reception.too_large->Excess();
  failure.curl_message = error_buffer;
  failure.head_complete = reception.head_complete;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &failure.verify_result);
  return failure;
}

#ifdef LIBRESSL_VERSION_NUMBER  // its own loading of its configuration may end the process
// LibreSSL loads its configuration file when libcurl first initialises it, and calls exit(1) when
// that fails, for want of memory among others. Loaded here first, a failed allocation ends the run
// as running out of memory; a file that does not load for another reason (a syntax error, a module
// that only LibreSSL's own loading registers) is passed over, as OpenSSL 3 passes over one. Either
// way libcurl's initialisation then loads nothing.
void LoadTlsConfiguration() {
  static bool loaded = false;
  if (loaded) return;
  ERR_set_mark();
  errno = 0;
  const unsigned long failed_before = FailedAllocations();
  const bool failed =
      CONF_modules_load_file(nullptr, nullptr,
                             CONF_MFLAGS_DEFAULT_SECTION | CONF_MFLAGS_IGNORE_MISSING_FILE) <= 0;
  if (failed) NoteQueuedTlsErrors();
  ERR_pop_to_mark();
  if (failed && (errno == ENOMEM || FailedAllocations() != failed_before)) throw std::bad_alloc();
  if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1) throw std::bad_alloc();
  loaded = true;
}
#endif

// A transfer handle, the TLS library made ready first at a point where its failure is seen and
// ends the run as running out of memory.
CURL* NewTransferHandle() {
#if OPENSSL_VERSION_NUMBER >= 0x30000000L  // library contexts came with OpenSSL 3.0
  // OpenSSL 3.0 makes its default library context on first use and, when memory runs out there,
  // goes on with a context that has no locks and crashes at the next use, deep inside libcurl.
  if (OSSL_LIB_CTX_get0_global_default() == nullptr) throw std::bad_alloc();
#endif
#ifdef LIBRESSL_VERSION_NUMBER
  LoadTlsConfiguration();
#endif
  SetUpLibcurl();
  const unsigned long failed_before = FailedAllocations();
  CURL* curl = curl_easy_init();
  if (curl == nullptr && FailedAllocations() != failed_before) throw std::bad_alloc();
  return curl;
}

}  // namespace

HttpsClient::HttpsClient(std::string_view roots, BodyCap body_cap)
    : trust_store_(roots),
      body_cap_(std::move(body_cap)),
      curl_(NewTransferHandle()),
      error_buffer_() {
  static_assert(sizeof error_buffer_ == CURL_ERROR_SIZE);
  CURL* curl = static_cast<CURL*>(curl_);
  if (curl == nullptr) {
    setup_error_ = "libcurl could not create a transfer handle";
    return;
  }
  CurlOptions options(curl);
  options
      .Set(CURLOPT_NOSIGNAL, 1L)
      // A lookup still running when the time limit ends the exchange is left to its thread,
      // which the cleanup would otherwise wait for, however long the resolver takes.
      .Set(CURLOPT_QUICK_EXIT, 1L)
      .Set(CURLOPT_ERRORBUFFER, error_buffer_)
      .Set(CURLOPT_PROTOCOLS_STR, "https")
      .Set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1))
      .Set(CURLOPT_PROXY, "")  // no proxy, whatever the environment says
      .Set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                   static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3))
      // Only our roots: neither the CA file nor the CA directory built into libcurl.
      .Set(CURLOPT_CAINFO, nullptr)
      .Set(CURLOPT_CAPATH, nullptr)
      .Set(CURLOPT_SSL_CTX_FUNCTION, SetUpTlsContext)
      // No CURLOPT_ACCEPT_ENCODING: the body is inflated by our own reader, under its limits.
      .Set(CURLOPT_HEADERFUNCTION, OnHeaderLine)
      .Set(CURLOPT_WRITEFUNCTION, OnBodyData);
  setup_error_ = options.error();
}

HttpsClient::~HttpsClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

HttpsResponse HttpsClient::PostEmpty(const std::string& url,
                                     const std::vector<HeaderField>& fields) {
  const auto deadline = std::chrono::steady_clock::now() + kExchangeTimeLimit;
  if (!setup_error_.empty()) return Failure(RequestError(url, setup_error_));
  RedirectChain chain;
  if (auto error = chain.Start(url)) return Failure(*std::move(error));
  CURL* curl = static_cast<CURL*>(curl_);
  while (true) {
    const HeaderList head_lines = CurlHeaderList(RequestHeadLines(fields, chain.post()));
    Reception reception(&trust_store_, &tls_close_arrived_, &body_cap_, curl, deadline);
    error_buffer_[0] = '\0';
    const std::optional<RequestFailure> failure =
        Perform(curl, error_buffer_, chain, head_lines.get(), reception);
    // A redirect leads on even when reading its body failed.
    if (!reception.redirects()) {
      if (failure) return Failure(ExchangeError(chain.url(), *failure));
      return {reception.reader ? std::move(reception.reader->body()) : std::string(), std::nullopt};
    }
    if (auto refusal = chain.Follow(reception.status, reception.location)) {
      return Failure(*std::move(refusal));
    }
  }
}

}  // namespace quorvant
