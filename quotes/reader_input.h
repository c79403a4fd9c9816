#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant {

// What RapidJSON reads in place of the answer json, of the same length so that its error offsets
// point into the answer. It differs in two ways, both found in one pass:
// - an escaped surrogate that is not part of a pair, which RapidJSON rejects but which decodes
//   as U+FFFD here, is rewritten to \ufffd;
// - every number is a 0 padded with spaces, whose own text NumberAt finds in the answer at the
//   same offset: RapidJSON rejects numbers too big for a double, while JSON sets no limit.
// A faulty number stays as it is, so that RapidJSON finds the same fault.
std::string PrepareReaderInput(std::string_view json);

// The text of the number that starts at start in json.
std::string_view NumberAt(std::string_view json, std::size_t start);

}  // namespace quorvant
