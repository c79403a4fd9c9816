#include "text/made_texts.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace quorvant {
namespace {

// Small enough to be carved from memory the heap has freed already; a longer text gets a block of
// its own size.
constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

}  // namespace

std::string_view MadeTexts::Add(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  return Add(size, [parts](std::pmr::string& block) {
    for (const std::string_view part : parts) block.append(part);
  });
}

void MadeTexts::TakeBack(std::string_view text) {
  if (blocks_.empty() || text.empty()) return;
  std::pmr::string& block = blocks_.back();
  if (text.data() + text.size() == block.data() + block.size() && text.data() >= block.data()) {
    block.resize(block.size() - text.size());
  }
}

void MadeTexts::CheckWritten(const std::pmr::string& block, std::size_t start, std::size_t size) {
  const std::size_t written = block.size() - start;
  if (written != size) {
    throw std::logic_error("a made text of " + std::to_string(size) + " bytes was written as " +
                           std::to_string(written));
  }
}

std::pmr::string& MadeTexts::BlockWithRoom(std::size_t size) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    blocks_.emplace_back().reserve(std::max(size, kBlockBytes));
  }
  return blocks_.back();
}

}  // namespace quorvant
