/*
 * Makes throwaway P-256 keys and X.509 certificates in memory with OpenSSL and returns them as PEM
 * text, which can also be written to a directory. A self-signed CA comes first, then an
 * intermediate if the terms ask for one, then the server certificate, since each issuer must be
 * finished before it can sign the next. Failures that are checked for surface as
 * std::runtime_error naming the step. Keys and certificates are freed when the call ends, so only
 * the PEM text outlives it.
 */
#include "testing/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace quorvant {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificates: ") + what + " failed");
}

// A new P-256 key, through the interface that OpenSSL 1.1, 3 and LibreSSL share.
Key MakeKey() {
  const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
      EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr), EVP_PKEY_CTX_free);
  // Must start null: EVP_PKEY_keygen then allocates the key itself, and the returned Key takes
  // ownership.
  EVP_PKEY* key = nullptr;
  Check(context && EVP_PKEY_keygen_init(context.get()) == 1 &&
            EVP_PKEY_CTX_set_ec_paramgen_curve_nid(context.get(), NID_X9_62_prime256v1) == 1 &&
            EVP_PKEY_keygen(context.get(), &key) == 1,
        "EVP_PKEY_keygen");
  return Key(key);
}

// Parses value in OpenSSL's configuration syntax. The context supplies the certificates from which
// "hash" and "keyid" are worked out, so the subject's public key and the issuer's own key
// identifier must already be in place.
void AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  Check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, value);
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(extension);
}

// A certificate for key named common_name, signed by issuer or, when that is null, by itself: a
// CA's when server_terms is null, a server's on those terms otherwise.
Certificate MakeCertificate(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                            EVP_PKEY* issuer_key, const ServerCertificateTerms* server_terms) {
  // Without an issuer, issuer_key must be the private half of key, or the self-signature would not
  // verify.
  Certificate certificate(X509_new());
  X509* cert = certificate.get();
  X509_set_version(cert, 2);  // version 3, numbered from 0
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "RAND_bytes");
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
  BN_free(number);
  constexpr long kDay = 24L * 3600;
  // Both ends move together: an expired certificate runs from 49 hours ago to 24 hours ago, any
  // other from 1 hour ago to 24 hours ahead.
  const long shift = server_terms && server_terms->expired ? -2 * kDay : 0;
  X509_gmtime_adj(X509_getm_notBefore(cert), shift - 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), shift + kDay);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  // The name is copied here, so for a self-signed certificate the CN has to be added before this
  // line.
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509_set_pubkey(cert, key);
  X509* signer = issuer ? issuer : cert;
  AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  // Finds the issuer's key identifier, which every issuer has because it was made by this same
  // function.
  if (issuer) AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
  if (server_terms) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    if (!server_terms->subject_alt_names.empty()) {
      AddExtension(cert, signer, NID_subject_alt_name, server_terms->subject_alt_names.c_str());
    }
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  }
  // Signing comes last because the signature covers all the fields above; a later change would
  // invalidate it. Success returns the signature's length, not 1.
  Check(X509_sign(cert, issuer_key, EVP_sha256()) > 0, "X509_sign");
  return certificate;
}

template <typename Write>
std::string ToPem(Write write) {
  BIO* output = BIO_new(BIO_s_mem());
  Check(write(output) == 1, "PEM_write");
  // Points into the BIO's own buffer, so the text is copied out before the BIO is freed.
  char* data = nullptr;
  const long length = BIO_get_mem_data(output, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(output);
  return pem;
}

std::string CertificatePem(X509* certificate) {
  return ToPem([&](BIO* output) { return PEM_write_bio_X509(output, certificate); });
}

}  // namespace

TestCertificates MakeTestCertificates(const ServerCertificateTerms& terms) {
  const Key ca_key = MakeKey();
  const Key server_key = MakeKey();
  const Certificate ca =
      MakeCertificate(ca_key.get(), "Quorvant test CA", nullptr, ca_key.get(), nullptr);
  TestCertificates made;
  made.ca_pem = CertificatePem(ca.get());
  X509* signer = ca.get();
  EVP_PKEY* signer_key = ca_key.get();
  // Declared outside the branch so that signer and signer_key, which own nothing, stay valid until
  // the server certificate is signed.
  Key intermediate_key;
  Certificate intermediate;
  if (terms.through_intermediate) {
    intermediate_key = MakeKey();
    intermediate = MakeCertificate(intermediate_key.get(), "Quorvant test intermediate CA",
                                   ca.get(), ca_key.get(), nullptr);
    made.intermediate_pem = CertificatePem(intermediate.get());
    signer = intermediate.get();
    signer_key = intermediate_key.get();
  }
  // The server's own certificate goes first, as TlsTestServer takes the first as its own and the
  // rest as the chain. Without an intermediate the appended text is empty.
  made.server_pem =
      CertificatePem(
          MakeCertificate(server_key.get(), terms.common_name, signer, signer_key, &terms).get()) +
      made.intermediate_pem;
  // No cipher is given, so the key is written unencrypted and loads without a passphrase.
  made.server_key_pem = ToPem([&](BIO* output) {
    return PEM_write_bio_PrivateKey(output, server_key.get(), nullptr, nullptr, 0, nullptr,
                                    nullptr);
  });
  return made;
}

void WriteTestCertificates(const TestCertificates& certificates, const std::filesystem::path& dir) {
  const auto write = [&](const char* name, const std::string& text) {
    // Replaces an existing file of that name; if it cannot be opened, the check below throws with
    // the name.
    std::ofstream file(dir / name, std::ios::binary);
    file << text;
    Check(file.good(), name);
  };
  write("ca.pem", certificates.ca_pem);
  write("server.pem", certificates.server_pem);
  write("server.key", certificates.server_key_pem);
}

}  // namespace quorvant
