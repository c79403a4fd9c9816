#include "quotes/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>

namespace quorvant {
namespace {

struct PemBlock {
  char* type = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long length = 0;

  ~PemBlock() {
    OPENSSL_free(type);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
};

void AddCertificate(X509_STORE* store, const PemBlock& block) {
  if (std::strcmp(block.type, "CERTIFICATE") != 0 || block.header[0] != '\0') return;
  const unsigned char* der = block.data;
  X509* certificate = d2i_X509(nullptr, &der, block.length);
  if (certificate == nullptr) return;
  // The store keeps one copy of a certificate that it holds already.
  X509_STORE_add_cert(store, certificate);
  X509_free(certificate);
}

}  // namespace

TrustStore LoadTrustStore(std::string_view pem) {
  TrustStore store(X509_STORE_new());
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  for (;;) {
    // Each read consumes the text up to the end of the next block, a broken one included, or
    // all the rest when no block follows.
    const long left = BIO_pending(input);
    PemBlock block;
    if (PEM_read_bio(input, &block.type, &block.header, &block.data, &block.length) == 1) {
      AddCertificate(store.get(), block);
    } else if (BIO_pending(input) == 0 || BIO_pending(input) == left) {
      break;
    }
  }
  ERR_clear_error();
  BIO_free(input);
  return store;
}

}  // namespace quorvant
