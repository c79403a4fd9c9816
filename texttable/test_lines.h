#pragma once

#include <string>
#include <vector>

#include "texttable/cell_text.h"

namespace quorvant {

// The texts of visual lines, each a string of its own, for comparing in tests.
using TextLines = std::vector<std::vector<std::string>>;

// Every block of lines as the texts of its lines.
inline std::vector<TextLines> TextBlocks(const LineBlocks& lines) {
  std::vector<TextLines> blocks;
  for (std::size_t b = 0; b < lines.BlockCount(); ++b) {
    TextLines& block = blocks.emplace_back();
    for (std::size_t k = lines.BlockBegin(b); k < lines.blockEnds[b]; ++k) {
      block.emplace_back(lines.Line(k).begin(), lines.Line(k).end());
    }
  }
  return blocks;
}

}  // namespace quorvant
