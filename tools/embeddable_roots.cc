// Converts a PEM root bundle into the form the program embeds, at build time:
//   embeddable_roots BUNDLE.pem OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "quotes/trust_store.h"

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
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output << quorvant::EmbeddableRoots(pem.str());
  if (!output.flush()) {
    std::cerr << "embeddable_roots: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
