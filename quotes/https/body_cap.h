#pragma once

#include <cstddef>
#include <string>

namespace quorvant {

// The most bytes of an answer's body that the client reads, counted after decompression, and the
// error of a body that passes them, both as the client's user gives them.
struct BodyCap {
  std::size_t bytes;
  std::string refusal;
};

}  // namespace quorvant
