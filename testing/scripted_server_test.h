#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace quorvant {

// A test of a client against a scripted loopback server that presents certificates made once for
// the whole test program.
class ScriptedServerTest : public ::testing::Test {
 protected:
  static const TestCertificates& Certificates() {
    static const TestCertificates certificates = MakeTestCertificates();
    return certificates;
  }

  // Starts a server that answers with script.
  void Serve(std::vector<ScriptedResponse> script) {
    server_ = std::make_unique<TlsTestServer>(Certificates().server_pem,
                                              Certificates().server_key_pem, std::move(script));
  }

  // The server's host and port, under the name its certificate holds.
  std::string Authority() const { return "localhost:" + std::to_string(server_->port()); }

  std::unique_ptr<TlsTestServer> server_;
};

}  // namespace quorvant
