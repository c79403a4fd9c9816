#pragma once

#include <filesystem>
#include <string>

namespace quorvant {

// A test CA and a server certificate for 127.0.0.1 and localhost signed by it, or by an
// intermediate CA that it signed, as PEM texts.
struct TestCertificates {
  std::string ca_pem;
  std::string server_pem;  // followed by the intermediate when there is one, as a server presents
  std::string server_key_pem;
  std::string intermediate_pem;  // empty when there is none
};

// What the server certificate claims. The defaults make one that a client of 127.0.0.1 or
// localhost accepts; each other value spoils just that.
struct ServerCertificateTerms {
  std::string common_name = "localhost";                         // the subject's
  std::string subject_alt_names = "DNS:localhost,IP:127.0.0.1";  // empty: no such extension
  bool expired = false;               // valid for a day that ended a day ago
  bool through_intermediate = false;  // signed by an intermediate CA instead of the CA
};

// Fresh keys and certificates, valid from an hour ago for a day unless the terms say otherwise;
// each call makes another CA.
TestCertificates MakeTestCertificates(const ServerCertificateTerms& terms = {});

// Writes ca.pem, server.pem and server.key into dir, which must exist.
void WriteTestCertificates(const TestCertificates& certificates, const std::filesystem::path& dir);

}  // namespace quorvant
