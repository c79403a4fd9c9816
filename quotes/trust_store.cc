#include "quotes/trust_store.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstring>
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
  int hashed = 0;
  const unsigned long hash =
      X509_NAME_hash_ex(X509_get_subject_name(certificate), nullptr, nullptr, &hashed);
  // Encoded afresh: bytes after the certificate stay behind, as they would in a store.
  unsigned char* encoded = nullptr;
  const int length = i2d_X509(certificate, &encoded);
  X509_free(certificate);
  std::string root;
  if (hashed == 1 && length > 0) {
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

// Adds the roots whose subject has hash to store. A root that does not decode is passed over; the
// lookup runs inside a verification, so its errors leave the thread's error queue and those queued
// before stay.
void AddRootsOfSubject(std::string_view roots, unsigned long hash, X509_STORE* store) {
  ERR_set_mark();
  ForEachRoot(roots, [&](std::uint32_t subject_hash, std::string_view der) {
    if (subject_hash != hash) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    if (X509* root = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()))) {
      // A root added before is kept once.
      X509_STORE_add_cert(store, root);
      X509_free(root);
    }
  });
  ERR_pop_to_mark();
}

// OpenSSL asks the store's lookup for the certificates of a subject that it does not hold yet.
int LookUpSubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name,
                  X509_OBJECT* found) {
  if (type != X509_LU_X509) return 0;
  int hashed = 0;
  const unsigned long hash = X509_NAME_hash_ex(name, nullptr, nullptr, &hashed);
  if (hashed != 1) return 0;
  X509_STORE* store = X509_LOOKUP_get_store(lookup);
  AddRootsOfSubject(*static_cast<const std::string_view*>(X509_LOOKUP_get_method_data(lookup)),
                    hash, store);
  if (X509_STORE_lock(store) != 1) return 0;
  // Roots whose subject only shares the hash are not found: the name itself must match.
  X509_OBJECT* held =
      X509_OBJECT_retrieve_by_subject(X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* root = held != nullptr ? X509_OBJECT_get0_X509(held) : nullptr;
  // As with OpenSSL's own lookups, found only borrows the store's reference: the caller takes
  // one of its own.
  const bool set = root != nullptr && X509_OBJECT_set1_X509(found, root) == 1;
  if (set) X509_free(root);
  X509_STORE_unlock(store);
  return set ? 1 : 0;
}

}  // namespace

std::string EmbeddableRoots(std::string_view pem) {
  std::string roots;
  std::set<std::string> seen;
  ERR_set_mark();  // the errors of the blocks skipped are no one else's concern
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
  if (store_) return store_.get();
  lookup_method_.reset(X509_LOOKUP_meth_new("quorvant embedded roots"));
  store_.reset(X509_STORE_new());
  X509_LOOKUP* lookup = nullptr;
  if (lookup_method_ && store_ &&
      X509_LOOKUP_meth_set_get_by_subject(lookup_method_.get(), LookUpSubject) == 1) {
    lookup = X509_STORE_add_lookup(store_.get(), lookup_method_.get());
  }
  if (lookup == nullptr || X509_LOOKUP_set_method_data(lookup, &roots_) != 1) store_.reset();
  return store_.get();
}

}  // namespace quorvant
