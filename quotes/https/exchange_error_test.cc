#include "quotes/https/exchange_error.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

namespace quorvant {
namespace {

TEST(ExchangeErrorTest, NamesTheRequestUntilTheHeadHasArrived) {
  const std::string url = "https://bank.test/q\x01";
  const std::string named = "Post \"https://bank.test/q\\x01\": ";
  const struct {
    // code, reason, curl_message, head_complete, followed, verify_result, tls_close_arrived
    RequestFailure failure;
    std::string error;
  } cases[] = {
      {{CURLE_COULDNT_CONNECT, "", "Failed to connect to bank.test", false, 0},
       named + "Failed to connect to bank.test"},
      // libcurl's words on a failure of the network, whatever they are in its version.
      {{CURLE_COULDNT_CONNECT, "", "", false, 0},
       named + curl_easy_strerror(CURLE_COULDNT_CONNECT)},
      // A refused certificate in the same words under every libcurl.
      {{CURLE_PEER_FAILED_VERIFICATION, "",
        "SSL certificate OpenSSL verify result: certificate has expired (10)", false, 0,
        X509_V_ERR_CERT_HAS_EXPIRED},
       named + "SSL certificate problem: " +
           X509_verify_cert_error_string(X509_V_ERR_CERT_HAS_EXPIRED)},
      {{CURLE_PEER_FAILED_VERIFICATION, "", "SSL: no alternative certificate subject name matches",
        false, 0, X509_V_OK},
       named + "SSL: no alternative certificate subject name matches"},
      // The client's own reason comes before libcurl's words.
      {{CURLE_OUT_OF_MEMORY, "out of memory reading the answer's head", "Out of memory", false, 0},
       named + "out of memory reading the answer's head"},
      {{CURLE_OUT_OF_MEMORY, "", "", false, 0},
       named + "the answer's head has a line longer than libcurl accepts (102400 bytes)"},
      {{static_cast<CURLcode>(100), "", "A value or data field grew larger than allowed", false,
        0},  // CURLE_TOO_LARGE, libcurl 8.6 on
       named + "the answer's head has a line longer than libcurl accepts (102400 bytes)"},
      {{CURLE_OPERATION_TIMEDOUT, "", "Operation timed out after 5000 ms", false, 0},
       named + "Operation timed out after 5000 ms (client time limit exceeded while awaiting "
               "headers)"},
      // After a redirect, said of the whole limit rather than of this request's share.
      {{CURLE_OPERATION_TIMEDOUT, "", "timed out", false, 2},
       named + "the exchange's time limit of 5 seconds ran out after 2 redirects (client time "
               "limit exceeded while awaiting headers)"},
      // Past the head, the body's reading failed.
      {{CURLE_WRITE_ERROR, "the body is too large", "", true, 0}, "the body is too large"},
      {{CURLE_OUT_OF_MEMORY, "", "Out of memory", true, 0}, "Out of memory"},
      // libcurl's words on a trailer line beyond its limit (its code differs by version).
      {{CURLE_RECV_ERROR, "", "Out of memory in chunked-encoding", true, 0},
       "the answer's trailer has a line longer than libcurl accepts (4096 bytes)"},
      // An end of the connection without TLS's close_notify, as libcurl learns it over OpenSSL
      // (nothing, or less than the framing promised) and over LibreSSL.
      {{CURLE_GOT_NOTHING, "", "Empty reply from server", false, 0},
       named + "the connection ended without TLS's close_notify, so the answer may be cut short"},
      {{CURLE_PARTIAL_FILE, "", "transfer closed with 5 bytes remaining to read", true, 0},
       "the connection ended without TLS's close_notify, so the answer may be cut short"},
      {{CURLE_RECV_ERROR, "", "Connection closed abruptly", true, 0},
       "the connection ended without TLS's close_notify, so the answer may be cut short"},
      // After the close, what the framing says stands.
      {{CURLE_PARTIAL_FILE, "", "transfer closed with 5 bytes remaining to read", true, 0, 0, true},
       "transfer closed with 5 bytes remaining to read"},
      {{CURLE_OPERATION_TIMEDOUT, "", "timed out", true, 1},
       "the exchange's time limit of 5 seconds ran out after 1 redirect (client time limit "
       "exceeded while reading body)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExchangeError(url, c.failure), c.error) << c.error;
  }
}

}  // namespace
}  // namespace quorvant
