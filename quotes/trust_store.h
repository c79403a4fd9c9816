#pragma once

#include <openssl/x509_vfy.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quorvant {

// The roots of a PEM bundle in the form the program embeds: each certificate in DER, after the
// hash of its subject and the length of the DER. Only blocks of type "CERTIFICATE" without header
// lines count; other text, other blocks and blocks that do not parse are skipped, and a
// certificate met twice is kept once. The build runs this, so that no run decodes PEM.
std::string EmbeddableRoots(std::string_view pem);

// How many whole roots there are in roots, in the form EmbeddableRoots gives.
std::size_t CountRoots(std::string_view roots);

// A store of the roots in the form EmbeddableRoots gives, which must outlive it. A handshake needs
// one or two roots, and decoding them all cost most of a run, so the store starts empty: a root is
// decoded and added when a verification asks for a certificate of its subject.
class TrustStore {
 public:
  explicit TrustStore(std::string_view roots) : roots_(roots) {}
  TrustStore(const TrustStore&) = delete;  // the store's lookup points at roots_
  TrustStore& operator=(const TrustStore&) = delete;

  // The store, made on the first call; null when OpenSSL could not make one.
  X509_STORE* get();

 private:
  struct LookupMethodDeleter {
    void operator()(X509_LOOKUP_METHOD* method) const { X509_LOOKUP_meth_free(method); }
  };
  struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
  };

  std::string_view roots_;
  std::unique_ptr<X509_LOOKUP_METHOD, LookupMethodDeleter> lookup_method_;  // outlives store_
  std::unique_ptr<X509_STORE, StoreDeleter> store_;
};

}  // namespace quorvant
