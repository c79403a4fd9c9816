#pragma once

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstddef>
#include <memory>
#include <set>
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

// The verification error of a server certificate that names no host in subjectAltName: the
// subject's common name no longer counts as one (RFC 6125, as browsers and TLS clients hold).
inline constexpr int kNoSubjectAltName = X509_V_ERR_APPLICATION_VERIFICATION;

// What the verification error verify_result means, in the TLS library's words but for ours.
std::string CertificateProblem(long verify_result);

// A store of the roots in the form EmbeddableRoots gives, which must outlive it. A handshake needs
// one or two roots, and decoding them all cost most of a run, so the store starts empty: before a
// verification, it takes the roots named by the certificates that the peer presented.
//
// Only calls that OpenSSL 1.1 and LibreSSL both have: no lookup method of our own.
class TrustStore {
 public:
  explicit TrustStore(std::string_view roots) : roots_(roots) {}
  TrustStore(const TrustStore&) = delete;  // the verification that InstallInto sets points here
  TrustStore& operator=(const TrustStore&) = delete;

  // The store, made on the first call; null when OpenSSL could not make one.
  X509_STORE* get();

  // Makes context trust only these roots, through Verify. False when the store could not be made.
  bool InstallInto(SSL_CTX* context);

  // Adds the roots whose subject has the hash of name, and the roots that issued those, unless
  // that hash was asked for before. A root that does not decode is passed over; one that could
  // not be decoded or added for want of memory throws std::bad_alloc.
  void AddRootsNamed(X509_NAME* name);

  // Verifies context, made on get()'s store, as X509_verify_cert does, once the store holds the
  // roots named as subject or issuer of the certificate and of the untrusted ones beside it; then
  // refuses a certificate that names no host in subjectAltName.
  int Verify(X509_STORE_CTX* context);

 private:
  struct StoreDeleter {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
  };

  std::string_view roots_;
  std::unique_ptr<X509_STORE, StoreDeleter> store_;
  std::set<unsigned long> hashes_added_;
};

}  // namespace quorvant
