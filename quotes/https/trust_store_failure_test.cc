// The client when OpenSSL cannot build its trust store or add a root to it, which happens only
// when memory runs out: each step fails on demand here.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <new>
#include <string>

#include "quotes/https/https_client.h"
#include "quotes/https/test_body_cap.h"
#include "quotes/https/trust_store.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace {

const char* failing = "";  // the name of the step that fails

template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The parameters are named as OpenSSL's header names them.
extern "C" int X509_STORE_up_ref(X509_STORE* v) {
  static auto* const real = Real<int(X509_STORE*)>("X509_STORE_up_ref");
  return std::string(failing) == "X509_STORE_up_ref" ? 0 : real(v);
}

extern "C" int X509_STORE_add_cert(X509_STORE* ctx, X509* x) {
  static auto* const real = Real<int(X509_STORE*, X509*)>("X509_STORE_add_cert");
  return std::string(failing) == "X509_STORE_add_cert" ? 0 : real(ctx, x);
}

namespace quorvant {
namespace {

// libcurl gives back the same code for a store it was not handed as for a head line too long for
// it, and a root missing from the store fails the verification as an unknown issuer: both are
// running out of memory.
TEST(TrustStoreFailureTest, IsRunningOutOfMemory) {
  const TestCertificates certificates = MakeTestCertificates();
  ScriptedResponse answer;
  answer.body = R"({"code":0})";
  const TlsTestServer server(certificates.server_pem, certificates.server_key_pem, {answer});
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  const std::string roots = EmbeddableRoots(certificates.ca_pem);
  for (const char* step : {"X509_STORE_up_ref", "X509_STORE_add_cert"}) {
    HttpsClient client(roots, kTestBodyCap);
    failing = step;
    EXPECT_THROW(client.PostEmpty(url, {}), std::bad_alloc) << step;
    failing = "";
    EXPECT_EQ(client.PostEmpty(url, {}).error, std::nullopt) << step;
  }
}

}  // namespace
}  // namespace quorvant
