// The client when OpenSSL cannot build its trust store, which happens only when memory runs out:
// in this program the store can never be handed to a connection.
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <string>

#include "quotes/https/https_client.h"
#include "quotes/https/trust_store.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

extern "C" int X509_STORE_up_ref(X509_STORE*) { return 0; }

namespace quorvant {
namespace {

// libcurl gives back the same code for this as for a head line too long for it.
TEST(TrustStoreFailureTest, IsReportedAsItself) {
  const TestCertificates certificates = MakeTestCertificates();
  ScriptedResponse answer;
  answer.body = R"({"code":0})";
  const TlsTestServer server(certificates.server_pem, certificates.server_key_pem, {answer});
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  const std::string roots = EmbeddableRoots(certificates.ca_pem);
  HttpsClient client(roots);
  EXPECT_EQ(client.PostEmpty(url, {}).error,
            "Post \"" + url + "\": OpenSSL could not build the trust store");
}

}  // namespace
}  // namespace quorvant
