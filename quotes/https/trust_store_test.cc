#include "quotes/https/trust_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "quotes/https/https_client.h"
#include "quotes/https/test_body_cap.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace quorvant {
namespace {

// How many certificates the store holds so far.
int HeldCount(TrustStore& store) {
  return sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get()));
}

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, X509Deleter>;

std::vector<Certificate> ReadCertificates(const std::string& pem) {
  std::vector<Certificate> certificates;
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* certificate = PEM_read_bio_X509(input, nullptr, nullptr, nullptr)) {
    certificates.emplace_back(certificate);
  }
  BIO_free(input);
  return certificates;
}

// The roots of subject that a verification finds in the store, once the store took them.
std::vector<Certificate> RootsOf(X509_NAME* subject, TrustStore& store) {
  store.AddRootsNamed(subject);
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  X509_STORE_CTX_init(context, store.get(), nullptr, nullptr);
  STACK_OF(X509)* found = X509_STORE_CTX_get1_certs(context, subject);
  std::vector<Certificate> roots;
  while (found != nullptr && sk_X509_num(found) > 0) roots.emplace_back(sk_X509_pop(found));
  sk_X509_free(found);
  X509_STORE_CTX_free(context);
  return roots;
}

// Every test CA has the same subject.
X509_NAME* TestCaSubject() {
  static const std::vector<Certificate> ca = ReadCertificates(MakeTestCertificates().ca_pem);
  return X509_get_subject_name(ca.at(0).get());
}

// The test CAs of the PEM bundle that a verification finds, when the store holds nothing else.
std::size_t TestCaCount(std::string_view pem) {
  const std::string roots = EmbeddableRoots(pem);
  TrustStore store(roots);
  const std::size_t found = RootsOf(TestCaSubject(), store).size();
  EXPECT_EQ(HeldCount(store), static_cast<int>(found));
  return found;
}

std::string BundlePem() {
  std::ifstream file(QUORVANT_ROOT_BUNDLE);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The PEM block with its type changed.
std::string Retyped(std::string pem, const std::string& type) {
  for (const std::string boundary : {"-----BEGIN ", "-----END "}) {
    pem.replace(pem.find(boundary + "CERTIFICATE"), boundary.size() + 11, boundary + type);
  }
  return pem;
}

// The outcome of verifying presented, the certificates of a peer with its own first, against a
// store of roots; and how many roots the store decoded for it.
struct Verification {
  int error;
  int held;
};

Verification Verify(const std::string& presented_pem, std::string_view roots) {
  TrustStore store(roots);
  std::vector<Certificate> presented = ReadCertificates(presented_pem);
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (const Certificate& certificate : presented) sk_X509_push(chain, certificate.get());
  // As the TLS layer hands it over: the peer's certificate is among the untrusted ones.
  X509_STORE_CTX* context = X509_STORE_CTX_new();
  X509_STORE_CTX_init(context, store.get(), presented.at(0).get(), chain);
  store.Verify(context);
  const Verification verification{X509_STORE_CTX_get_error(context), HeldCount(store)};
  X509_STORE_CTX_free(context);
  sk_X509_free(chain);
  return verification;
}

TEST(EmbeddableRootsTest, TakesPlainCertificateBlocksOnce) {
  const std::string first = MakeTestCertificates().ca_pem;
  const std::string second = MakeTestCertificates().ca_pem;
  const std::string with_header =
      std::string(first).insert(first.find('\n') + 1, "Proc-Type: 4,ENCRYPTED\n\n");
  const std::string broken = std::string(second).replace(second.find('\n') + 5, 4, "!!!!");
  const struct {
    std::string pem;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"## just a comment\n", 0},
      {"## Bundle\n\nFirst CA\n========\n" + first + "\nSecond CA\n=========\n" + second, 2},
      {first + first + second + first, 2},
      {Retyped(first, "TRUSTED CERTIFICATE") + Retyped(second, "X509 CRL"), 0},
      {with_header + second, 1},
      {broken + first, 1},
      {first + "-----BEGIN CERTIFICATE-----\nMIIB\n", 1},  // cut off at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TestCaCount(c.pem), c.count) << c.pem;
  }
  EXPECT_EQ(EmbeddableRoots(first + first + first), EmbeddableRoots(first));
}

TEST(TrustStoreTest, FindsEveryRootOfTheBundleBySubject) {
  const std::string pem = BundlePem();
  const std::vector<Certificate> bundle = ReadCertificates(pem);
  ASSERT_EQ(bundle.size(), 148u);
  const std::string roots = EmbeddableRoots(pem);
  TrustStore store(roots);
  for (const Certificate& expected : bundle) {
    const std::vector<Certificate> found = RootsOf(X509_get_subject_name(expected.get()), store);
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Certificate& root) {
      return X509_cmp(root.get(), expected.get()) == 0;
    }));
  }
  EXPECT_EQ(HeldCount(store), 148);
}

TEST(TrustStoreTest, DecodesOnlyTheRootsOfTheSubjectsAskedFor) {
  const std::string roots = EmbeddableRoots(BundlePem() + MakeTestCertificates().ca_pem);
  TrustStore store(roots);
  EXPECT_EQ(HeldCount(store), 0);
  EXPECT_EQ(RootsOf(TestCaSubject(), store).size(), 1u);
  EXPECT_EQ(HeldCount(store), 1);
}

TEST(TrustStoreTest, TakesNoRootThatIsCutShort) {
  const std::string first = MakeTestCertificates().ca_pem;
  const std::string one = EmbeddableRoots(first);
  const std::string two = EmbeddableRoots(first + MakeTestCertificates().ca_pem);
  const struct {
    std::size_t length;
    std::size_t count;
  } cases[] = {{two.size() - 1, 1}, {one.size(), 1}, {one.size() - 1, 0}, {1, 0}};
  for (const auto& c : cases) {
    TrustStore store(std::string_view(two).substr(0, c.length));
    EXPECT_EQ(RootsOf(TestCaSubject(), store).size(), c.count) << c.length;
  }
}

TEST(TrustStoreTest, VerifiesWithTheRootsThatThePresentedCertificatesName) {
  const TestCertificates chained = MakeTestCertificates({.through_intermediate = true});
  const std::string& intermediate = chained.intermediate_pem;
  const std::string server =
      chained.server_pem.substr(0, chained.server_pem.size() - intermediate.size());
  const std::string other_ca = MakeTestCertificates().ca_pem;  // the same subject as chained's CA
  const TestCertificates common_name_only = MakeTestCertificates({.subject_alt_names = ""});
  const TestCertificates mailbox_only =
      MakeTestCertificates({.subject_alt_names = "email:bank@localhost"});
  const std::string mozilla = EmbeddableRoots(BundlePem());
  const struct {
    std::string presented;
    std::string bundle;  // beside the roots of the bundle the program carries
    int error;
    int held;
  } cases[] = {
      {chained.server_pem, chained.ca_pem, X509_V_OK, 1},
      {chained.server_pem, other_ca + chained.ca_pem, X509_V_OK, 2},
      {chained.server_pem, other_ca, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 1},
      {server, intermediate + chained.ca_pem, X509_V_OK, 2},  // a root that another issued
      {server, chained.ca_pem, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, 0},
      // Its host named in the subject's common name alone.
      {common_name_only.server_pem, common_name_only.ca_pem, kNoSubjectAltName, 1},
      {mailbox_only.server_pem, mailbox_only.ca_pem, kNoSubjectAltName, 1},
  };
  for (const auto& c : cases) {
    const Verification verification = Verify(c.presented, mozilla + EmbeddableRoots(c.bundle));
    EXPECT_EQ(verification.error, c.error) << c.presented << c.bundle;
    EXPECT_EQ(verification.held, c.held) << c.presented << c.bundle;
  }
}

TEST(TrustStoreTest, VerifiesEveryHandshakeOfAClient) {
  const TestCertificates chained = MakeTestCertificates({.through_intermediate = true});
  // Its CA has the subject of chained's CA, which the client trusts, but not its key.
  const TestCertificates untrusted = MakeTestCertificates();
  ScriptedResponse answer;
  answer.body = "{}";
  TlsTestServer chained_server(chained.server_pem, chained.server_key_pem, {answer});
  TlsTestServer untrusted_server(untrusted.server_pem, untrusted.server_key_pem, {answer});
  const std::string roots = EmbeddableRoots(chained.ca_pem);
  HttpsClient client(roots, kTestBodyCap);
  const auto post = [&](const TlsTestServer& server) {
    return client.PostEmpty("https://localhost:" + std::to_string(server.port()) + "/", {});
  };
  for (int round = 0; round < 2; ++round) {
    const HttpsResponse accepted = post(chained_server);
    EXPECT_FALSE(accepted.error) << *accepted.error;
    EXPECT_EQ(accepted.body, "{}");
    const HttpsResponse refused = post(untrusted_server);
    ASSERT_TRUE(refused.error);
    EXPECT_THAT(*refused.error, ::testing::HasSubstr("SSL certificate problem: "));
  }
  EXPECT_TRUE(untrusted_server.requests().empty());
}

// libcurl loads its CA file and directory into the context, and the TLS library its default
// locations, before the client installs the store: none of them is trusted after.
TEST(TrustStoreTest, ReplacesTheRootsTheContextHeld) {
  const TestCertificates served = MakeTestCertificates();
  const std::filesystem::path dir = testing::TempDir() + "/trust_store_context";
  std::filesystem::create_directories(dir);
  WriteTestCertificates(served, dir);
  const std::vector<Certificate> server = ReadCertificates(served.server_pem);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  ASSERT_EQ(SSL_CTX_load_verify_locations(context, (dir / "ca.pem").c_str(), nullptr), 1);
  const auto trusted = [&] {
    X509_STORE_CTX* verification = X509_STORE_CTX_new();
    X509_STORE_CTX_init(verification, SSL_CTX_get_cert_store(context), server.at(0).get(), nullptr);
    const bool verified = X509_verify_cert(verification) == 1;
    X509_STORE_CTX_free(verification);
    return verified;
  };
  ASSERT_TRUE(trusted());

  const std::string roots = EmbeddableRoots(MakeTestCertificates().ca_pem);  // another CA
  TrustStore store(roots);
  ASSERT_TRUE(store.InstallInto(context));
  store.AddRootsNamed(TestCaSubject());
  EXPECT_EQ(HeldCount(store), 1);
  EXPECT_FALSE(trusted());
  SSL_CTX_free(context);
}

// A refusal reads the same with either TLS library: where their words differ, ours stand.
TEST(CertificateProblemTest, WordsARefusalAlikeUnderEitherLibrary) {
  const std::pair<long, std::string> cases[] = {
      {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "self-signed certificate"},
      {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "self-signed certificate in certificate chain"},
      {X509_V_ERR_INVALID_PURPOSE, "unsuitable certificate purpose"},
      {X509_V_ERR_HOSTNAME_MISMATCH, "hostname mismatch"},
      {X509_V_ERR_STORE_LOOKUP, "issuer certificate lookup error"},
      {X509_V_ERR_CERT_HAS_EXPIRED, "certificate has expired"},  // the libraries agree
      {kNoSubjectAltName,
       "the certificate names no host in subjectAltName (its subject's common name does not "
       "count)"},
  };
  for (const auto& [verify_result, words] : cases) {
    EXPECT_EQ(CertificateProblem(verify_result), words) << verify_result;
  }
}

// Both run inside someone else's work (a verification, a program): they may neither take away
// the errors queued before them nor leave their own behind.
TEST(TrustStoreTest, LeavesTheErrorQueueAsItFindsIt) {
  const std::string pem = MakeTestCertificates().ca_pem;
  std::string broken_root = EmbeddableRoots(pem);
  broken_root[8] = '\x31';  // the DER's first tag: a set where a certificate is a sequence
  const std::string broken_block = std::string(pem).replace(pem.find('\n') + 5, 4, "!!!!");
  X509_NAME* subject = TestCaSubject();
  ERR_clear_error();
#ifdef ERR_raise  // OpenSSL 3.0's; LibreSSL has only the older call
  ERR_raise(ERR_LIB_USER, 1);
#else
  ERR_put_error(ERR_LIB_USER, 0, 1, __FILE__, __LINE__);
#endif
  const unsigned long queued = ERR_peek_last_error();

  TrustStore store(broken_root);
  EXPECT_TRUE(RootsOf(subject, store).empty());
  EXPECT_EQ(EmbeddableRoots(broken_block), "");

  EXPECT_EQ(ERR_get_error(), queued);
  for (unsigned long error; (error = ERR_get_error()) != 0;) {
    EXPECT_NE(ERR_GET_LIB(error), ERR_LIB_ASN1) << ERR_error_string(error, nullptr);
    EXPECT_NE(ERR_GET_LIB(error), ERR_LIB_PEM) << ERR_error_string(error, nullptr);
  }
}

}  // namespace
}  // namespace quorvant
