#include "texttable/made_texts.h"

#include <algorithm>

namespace quorvant {
namespace {

// Small enough to be carved from memory the heap has freed already; a longer text gets a block of
// its own size.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

}  // namespace

std::string_view MadeTexts::Add(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    blocks_.emplace_back().reserve(std::max(size, kBlockBytes));
  }
  std::string& block = blocks_.back();
  const std::size_t start = block.size();
  for (const std::string_view part : parts) block.append(part);
  return std::string_view(block).substr(start);
}

}  // namespace quorvant
