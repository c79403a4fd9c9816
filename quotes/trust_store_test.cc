/*
 * Loads PEM bundles, made from fresh test CAs or read from the bundle the build names, and
 * compares how many certificates the store holds with the number expected.
 */
#include "quotes/trust_store.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <fstream>
#include <sstream>

#include "testing/test_certificates.h"

namespace quorvant {
namespace {

int CertificateCount(const TrustStore& store) {
  return sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get()));
}

// The PEM block with its type changed.
std::string Retyped(std::string pem, const std::string& type) {
  for (const std::string boundary : {"-----BEGIN ", "-----END "}) {
    // The 11 is the length of "CERTIFICATE"; the dashes after the type stay, so the line is still
    // a boundary.
    pem.replace(pem.find(boundary + "CERTIFICATE"), boundary.size() + 11, boundary + type);
  }
  return pem;
}

TEST(LoadTrustStoreTest, TakesPlainCertificateBlocksOnce) {
  const std::string first = MakeTestCertificates().ca_pem;
  const std::string second = MakeTestCertificates().ca_pem;
  // The insertion point is right after the BEGIN line, where PEM has its header lines, closed by
  // an empty line.
  const std::string with_header =
      std::string(first).insert(first.find('\n') + 1, "Proc-Type: 4,ENCRYPTED\n\n");
  // Overwrites four characters in the first line of base64 with "!", which base64 does not use;
  // the boundaries stay intact.
  const std::string broken = std::string(second).replace(second.find('\n') + 5, 4, "!!!!");
  const struct {
    std::string pem;
    int count;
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
    EXPECT_EQ(CertificateCount(LoadTrustStore(c.pem)), c.count) << c.pem;
  }
}

TEST(LoadTrustStoreTest, LoadsEveryRootOfTheBundle) {
  std::ifstream file(QUORVANT_ROOT_BUNDLE);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(CertificateCount(LoadTrustStore(text.str())), 148);
}

}  // namespace
}  // namespace quorvant
