// Converts a PEM root bundle into the form the program embeds, at build time:
//   embeddable_roots BUNDLE.pem OUTPUT
// It fails, writing nothing, unless every certificate block of the bundle became a root: a bundle
// that is broken, or that the converter misreads, must stop the build rather than leave the
// program trusting fewer roots or none.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "quotes/https/trust_store.h"

namespace {

std::size_t CertificateBlocks(std::string_view pem) {
  std::size_t count = 0;
  for (std::size_t pos = 0; (pos = pem.find("-----BEGIN CERTIFICATE-----", pos)) != pem.npos;
       ++pos) {
    ++count;
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embeddable_roots BUNDLE.pem OUTPUT\n";
    return 2;
  }
  std::ifstream bundle(argv[1], std::ios::binary);
  if (!bundle) {
    std::cerr << "embeddable_roots: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ostringstream pem;
  pem << bundle.rdbuf();
  const std::string roots = quorvant::EmbeddableRoots(pem.str());
  const std::size_t blocks = CertificateBlocks(pem.str());
  const std::size_t written = quorvant::CountRoots(roots);
  if (written == 0 || written != blocks) {
    std::cerr << "embeddable_roots: " << argv[1] << " has " << blocks
              << " certificate blocks, of which " << written << " gave a root of their own\n";
    std::remove(argv[2]);
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output << roots;
  if (!output.flush()) {
    std::cerr << "embeddable_roots: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
