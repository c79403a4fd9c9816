#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "textwidth/environment.h"
#include "textwidth/text_width.h"

namespace quorvant::fuzz {

// Aborts on a broken invariant, so that libFuzzer keeps the input that broke it.
inline void Require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %s\n", invariant);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The pieces of text between separators; no text gives no pieces.
inline std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  for (std::size_t begin = 0;;) {
    const std::size_t end = text.find(separator, begin);
    pieces.emplace_back(text.substr(begin, end - begin));
    if (end == std::string_view::npos) return pieces;
    begin = end + 1;
  }
}

// Switches the measuring mode. TABWIDTH is set so that the tab stop detection never looks at
// the file system, which would make a run depend on where it was started.
inline void UseWidthMode(bool east_asian) {
  static const Environment kNarrow = {{"CELLWIDTH_EASTASIAN", "0"}, {"TABWIDTH", "4"}};
  static const Environment kEastAsian = {{"CELLWIDTH_EASTASIAN", "1"}, {"TABWIDTH", "4"}};
  InitTextWidth(east_asian ? kEastAsian : kNarrow);
}

}  // namespace quorvant::fuzz
