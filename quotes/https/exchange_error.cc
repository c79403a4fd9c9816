#include "quotes/https/exchange_error.h"

#include "quotes/https/https_client.h"
#include "quotes/https/trust_store.h"
#include "text/quoted_text.h"

namespace quorvant {
namespace {

// CURLE_TOO_LARGE by its number: a program built against a libcurl older than 8.6 may run with a
// newer one.
constexpr int kCurlTooLarge = 100;

// libcurl's limit of a trailer line, and its words when a line passes it.
constexpr std::size_t kMaxTrailerLineBytes = 4096;
constexpr std::string_view kTrailerLineTooLong = "Out of memory in chunked-encoding";

// libcurl's words over LibreSSL when the connection ends without TLS's close_notify, which
// LibreSSL reports as an error with no reason of its own.
constexpr std::string_view kClosedAbruptly = "Connection closed abruptly";

// Whether the connection ended without TLS's close_notify where the answer's framing had not
// ended it, or where nothing but the connection's end could: a cut made on the way looks just the
// same. Over OpenSSL, which the client has take such an end for a close, libcurl says that the
// answer came short or not at all, and the client tells one that only the end could end (as
// partial); over LibreSSL, libcurl says it in words of its own.
bool EndedWithoutTlsClose(const RequestFailure& failure) {
  if (failure.tls_close_arrived) return false;
  return failure.code == CURLE_PARTIAL_FILE || failure.code == CURLE_GOT_NOTHING ||
         (failure.code == CURLE_RECV_ERROR && failure.curl_message == kClosedAbruptly);
}

std::string Cause(const RequestFailure& failure) {
  if (!failure.reason.empty()) return failure.reason;
  if (EndedWithoutTlsClose(failure)) {
    return "the connection ended without TLS's close_notify, so the answer may be cut short";
  }
  // libcurl counts the time of this request alone, which after a redirect is what the earlier
  // ones left of the exchange's limit.
  if (failure.code == CURLE_OPERATION_TIMEDOUT && failure.followed > 0) {
    return "the exchange's time limit of " + std::to_string(kExchangeTimeLimit.count()) +
           " seconds ran out after " + std::to_string(failure.followed) +
           (failure.followed == 1 ? " redirect" : " redirects");
  }
  // libcurl reports a head line beyond its limit as running out of memory, from 8.6 on as a value
  // too large. (Its other limits of a head, in lines and bytes, lie beyond the client's.)
  if ((failure.code == CURLE_OUT_OF_MEMORY || failure.code == kCurlTooLarge) &&
      !failure.head_complete) {
    return "the answer's head has a line longer than libcurl accepts (" +
           std::to_string(CURL_MAX_HTTP_HEADER) + " bytes)";
  }
  // A trailer line beyond libcurl's limit, which it words as an allocation that failed there: the
  // client has told such an allocation by the allocation watch before.
  if (failure.head_complete && failure.curl_message == kTrailerLineTooLong) {
    return "the answer's trailer has a line longer than libcurl accepts (" +
           std::to_string(kMaxTrailerLineBytes) + " bytes)";
  }
  // Worded here: libcurl's words on a refused certificate changed with 8. Until libcurl has read
  // the verification's result it reports 1, which it keeps when its own check of the host name,
  // made first, refuses: that refusal is in libcurl's words.
  if (failure.code == CURLE_PEER_FAILED_VERIFICATION && failure.verify_result != X509_V_OK &&
      failure.verify_result != X509_V_ERR_UNSPECIFIED) {
    return "SSL certificate problem: " + CertificateProblem(failure.verify_result);
  }
  if (!failure.curl_message.empty()) return failure.curl_message;
  return curl_easy_strerror(failure.code);
}

}  // namespace

std::string RequestError(std::string_view url, std::string_view cause) {
  // A redirect's url is the bank's: cut, as every text of the bank's that an error quotes.
  return "Post " + QuotedText(EchoedText(url)) + ": " + std::string(cause);
}

std::string ExchangeError(std::string_view url, const RequestFailure& failure) {
  const bool timed_out = failure.code == CURLE_OPERATION_TIMEDOUT;
  if (!failure.head_complete) {
    return RequestError(url, Cause(failure) + (timed_out ? " (client time limit exceeded while "
                                                           "awaiting headers)"
                                                         : ""));
  }
  if (timed_out) return Cause(failure) + " (client time limit exceeded while reading body)";
  return Cause(failure);
}

}  // namespace quorvant
