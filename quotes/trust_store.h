#pragma once

#include <openssl/x509_vfy.h>

#include <memory>
#include <string_view>

namespace quorvant {

struct TrustStoreDeleter {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, TrustStoreDeleter>;

// A store of the certificates in pem: blocks of type "CERTIFICATE" without header lines. Other
// text, other blocks and blocks that do not parse are skipped; a certificate met twice is added
// once.
TrustStore LoadTrustStore(std::string_view pem);

}  // namespace quorvant
