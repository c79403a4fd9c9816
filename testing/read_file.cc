/*
 * Reads a file as raw bytes through a string stream; a path that cannot be opened throws.
 */
#include "testing/read_file.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorvant {

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace quorvant
