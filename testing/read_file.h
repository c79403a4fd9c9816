#pragma once

#include <string>

namespace quorvant {

// The whole content of the file at path; throws when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace quorvant
