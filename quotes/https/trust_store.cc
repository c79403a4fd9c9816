#include "quotes/https/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>

namespace quorvant {
namespace {

// Ahead of each root's DER: the hash of its subject, then the length of the DER, 4 bytes each,
// least significant first.
constexpr std::size_t kRootHeadBytes = 8;

void PutWord(std::string& out, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(word >> shift & 0xFF);
}

std::uint32_t WordAt(std::string_view in, std::size_t pos) {
  std::uint32_t word = 0;
  for (std::size_t i = 4; i-- > 0;) word = word << 8 | static_cast<unsigned char>(in[pos + i]);
  return word;
}

struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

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

// The root in block as it is embedded, or nothing when the block holds none that we take.
std::string EmbeddableRoot(const PemBlock& block) {
  if (std::strcmp(block.type, "CERTIFICATE") != 0 || block.header[0] != '\0') return {};
  const unsigned char* der = block.data;
  X509* certificate = d2i_X509(nullptr, &der, block.length);
  if (certificate == nullptr) return {};
  const unsigned long hash = X509_NAME_hash(X509_get_subject_name(certificate));
  // Encoded afresh: bytes after the certificate stay behind, as they would in a store.
  unsigned char* encoded = nullptr;
  const int length = i2d_X509(certificate, &encoded);
  X509_free(certificate);
  std::string root;
  if (length > 0) {
    PutWord(root, static_cast<std::uint32_t>(hash));
    PutWord(root, static_cast<std::uint32_t>(length));
    root.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
  }
  OPENSSL_free(encoded);
  return root;
}

// Calls visit with the subject hash and the DER of each whole root in roots.
template <typename Visit>
void ForEachRoot(std::string_view roots, Visit visit) {
  for (std::size_t pos = 0; roots.size() - pos >= kRootHeadBytes;) {
    const std::uint32_t length = WordAt(roots, pos + 4);
    const std::size_t der_pos = pos + kRootHeadBytes;
    if (length > roots.size() - der_pos) break;  // cut short: the build writes whole roots
    visit(WordAt(roots, pos), roots.substr(der_pos, length));
    pos = der_pos + length;
  }
}

// 1 when the certificate that context verifies names a host (a DNS name or an IP address) in
// subjectAltName; otherwise 0, with the reason set in context.
int RequireSubjectAltName(X509_STORE_CTX* context) {
  int found = 0;  // -1: no such extension, -2: more than one
  auto* names = static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(X509_STORE_CTX_get0_cert(context), NID_subject_alt_name, &found, nullptr));
  // An extension that is there but does not decode may be a failed allocation.
  const bool undecoded = names == nullptr && found >= 0;
  bool names_a_host = false;
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const int type = sk_GENERAL_NAME_value(names, i)->type;
    names_a_host = names_a_host || type == GEN_DNS || type == GEN_IPADD;
  }
  GENERAL_NAMES_free(names);
  if (names_a_host) return 1;
  X509_STORE_CTX_set_error(context, undecoded ? X509_V_ERR_OUT_OF_MEM : kNoSubjectAltName);
  return 0;
}

}  // namespace

std::string CertificateProblem(long verify_result) {
  if (verify_result == kNoSubjectAltName) {
    return "the certificate names no host in subjectAltName (its subject's common name does not "
           "count)";
  }
  // The errors that OpenSSL 3 and LibreSSL word differently, in OpenSSL 3's words, so that a
  // refusal reads the same with either library.
  struct Words {
    long verify_result;
    const char* text;
  };
  static constexpr Words kWords[] = {
      {X509_V_ERR_UNSPECIFIED, "unspecified certificate verification error"},
      {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "self-signed certificate"},
      {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "self-signed certificate in certificate chain"},
      {X509_V_ERR_INVALID_PURPOSE, "unsuitable certificate purpose"},
      {X509_V_ERR_DIFFERENT_CRL_SCOPE, "different CRL scope"},
      {X509_V_ERR_UNSUPPORTED_EXTENSION_FEATURE, "unsupported extension feature"},
      {X509_V_ERR_HOSTNAME_MISMATCH, "hostname mismatch"},
      {X509_V_ERR_EMAIL_MISMATCH, "email address mismatch"},
      {X509_V_ERR_INVALID_CALL, "invalid certificate verification context"},
      {X509_V_ERR_STORE_LOOKUP, "issuer certificate lookup error"},
  };
  for (const Words& words : kWords) {
    if (words.verify_result == verify_result) return words.text;
  }
  return X509_verify_cert_error_string(verify_result);
}

std::string EmbeddableRoots(std::string_view pem) {
  std::string roots;
  std::set<std::string> seen;
  ERR_set_mark();  // the ends of the text and the blocks skipped leave errors that are not ours
  BIO* input = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  for (;;) {
    // Each read consumes the text up to the end of the next block, a broken one included, or
    // all the rest when no block follows.
    const long left = BIO_pending(input);
    PemBlock block;
    if (PEM_read_bio(input, &block.type, &block.header, &block.data, &block.length) == 1) {
      std::string root = EmbeddableRoot(block);
      if (!root.empty() && seen.insert(root).second) roots += root;
    } else if (BIO_pending(input) == 0 || BIO_pending(input) == left) {
      break;
    }
  }
  BIO_free(input);
  ERR_pop_to_mark();
  return roots;
}

std::size_t CountRoots(std::string_view roots) {
  std::size_t count = 0;
  ForEachRoot(roots, [&](std::uint32_t, std::string_view) { ++count; });
  return count;
}

X509_STORE* TrustStore::get() {
  if (!store_) store_.reset(X509_STORE_new());
  return store_.get();
}

bool TrustStore::InstallInto(SSL_CTX* context) {
  X509_STORE* store = get();
  // The context takes a reference of its own: libcurl makes one for each connection.
  if (store == nullptr || X509_STORE_up_ref(store) != 1) return false;
  SSL_CTX_set_cert_store(context, store);
  SSL_CTX_set_cert_verify_callback(
      context,
      [](X509_STORE_CTX* verified, void* trust_store) {
        return static_cast<TrustStore*>(trust_store)->Verify(verified);
      },
      this);
  return true;
}

void TrustStore::AddRootsNamed(X509_NAME* name) {
  // OpenSSL gives 0 for a hash it could not compute, for want of memory, and a real one is 0 for
  // one name in 2^32, which a peer can find: the C library's ENOMEM tells the failure.
  errno = 0;
  const unsigned long hash = X509_NAME_hash(name);
  if (hash == 0 && errno == ENOMEM) throw std::bad_alloc();
  X509_STORE* store = get();
  if (store == nullptr) throw std::bad_alloc();
  if (!hashes_added_.insert(hash).second) return;
  ERR_set_mark();  // a root that does not decode is no error of the caller's
  try {
    ForEachRoot(roots_, [&](std::uint32_t subject_hash, std::string_view der) {
      if (subject_hash != hash) return;
      const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
      errno = 0;  // the C library's allocation sets ENOMEM when it fails, decoding never does
      const Certificate root{d2i_X509(nullptr, &bytes, static_cast<long>(der.size()))};
      if (!root && errno == ENOMEM) throw std::bad_alloc();
      if (!root) return;
      // Adding a root twice succeeds: only running out of memory makes it fail.
      if (X509_STORE_add_cert(store, root.get()) != 1) throw std::bad_alloc();
      // A root issued by another is trusted only through that one.
      AddRootsNamed(X509_get_issuer_name(root.get()));
    });
  } catch (const std::bad_alloc&) {
    ERR_pop_to_mark();
    hashes_added_.erase(hash);  // asked again, they are added again
    throw;
  }
  ERR_pop_to_mark();
}

int TrustStore::Verify(X509_STORE_CTX* context) {
  // Verification looks for these names in the store: the issuers to build the chain, and the
  // certificates themselves in case one is a root. Roots it does not name stay undecoded.
  const auto add_roots_named_by = [this](X509* certificate) {
    AddRootsNamed(X509_get_subject_name(certificate));
    AddRootsNamed(X509_get_issuer_name(certificate));
  };
  try {
    if (X509* certificate = X509_STORE_CTX_get0_cert(context)) add_roots_named_by(certificate);
    STACK_OF(X509)* untrusted = X509_STORE_CTX_get0_untrusted(context);
    for (int i = 0; i < sk_X509_num(untrusted); ++i) {
      add_roots_named_by(sk_X509_value(untrusted, i));
    }
  } catch (const std::bad_alloc&) {  // OpenSSL calls this: no exception may leave
    X509_STORE_CTX_set_error(context, X509_V_ERR_OUT_OF_MEM);
    return 0;
  }
  const int verified = X509_verify_cert(context);
  return verified == 1 ? RequireSubjectAltName(context) : verified;
}

}  // namespace quorvant
