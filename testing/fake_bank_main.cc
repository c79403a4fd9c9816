// A stand-in for the bank's interface, for end-to-end tests and demonstrations.
//   fake_bank --write-certs DIR
//       writes a fresh test CA and server certificate (ca.pem, server.pem, server.key) into DIR
//   fake_bank --cert FILE --key FILE --body FILE [--port N]
//       serves every request on 127.0.0.1 with status 200 and the body, until killed; prints the
//       port on a line of its own once it listens
#include <unistd.h>

#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "testing/read_file.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace {

int Usage() {
  std::cerr << "usage: fake_bank --write-certs DIR\n"
               "       fake_bank --cert FILE --key FILE --body FILE [--port N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
  if (argc % 2 == 0) return Usage();
  try {
    if (options.size() == 1 && options.count("--write-certs")) {
      quorvant::WriteTestCertificates(quorvant::MakeTestCertificates(), options["--write-certs"]);
      return 0;
    }
    if (!options.count("--cert") || !options.count("--key") || !options.count("--body") ||
        options.size() != 3 + options.count("--port")) {
      return Usage();
    }
    quorvant::ScriptedResponse response;
    response.body = quorvant::ReadFile(options["--body"]);
    const int port = options.count("--port") ? std::stoi(options["--port"]) : 0;
    quorvant::TlsTestServer server(quorvant::ReadFile(options["--cert"]),
                                   quorvant::ReadFile(options["--key"]), {response}, port);
    std::cout << server.port() << std::endl;
    for (;;) pause();
  } catch (const std::exception& error) {
    std::cerr << "fake_bank: " << error.what() << "\n";
    return 1;
  }
}
