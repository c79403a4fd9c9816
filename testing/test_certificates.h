#pragma once

#include <filesystem>
#include <string>

namespace quorvant {

// A test CA and a server certificate for 127.0.0.1 and localhost signed by it, as PEM texts.
struct TestCertificates {
  std::string ca_pem;
  std::string server_pem;
  std::string server_key_pem;
};

// Fresh keys and certificates, valid from an hour ago for a day; each call makes another CA.
TestCertificates MakeTestCertificates();

// Writes ca.pem, server.pem and server.key into dir, which must exist.
void WriteTestCertificates(const TestCertificates& certificates, const std::filesystem::path& dir);

}  // namespace quorvant
