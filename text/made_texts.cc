#include "text/made_texts.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "text/chunk_sizes.h"

namespace quorvant {
namespace {

// 64 KiB at first, small enough to be carved from memory the heap has freed already, up to 4 MiB;
// a longer text gets a block of its own size.
constexpr std::size_t kFirstBlockBytes = std::size_t{64} << 10;
constexpr std::size_t kMostBlockBytes = std::size_t{4} << 20;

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

std::size_t MadeTexts::PlaceOf(std::string_view text) const {
  // Nearly always a text of the last block, just added.
  for (std::size_t block = blocks_.size(); block-- > 0;) {
    const char* begin = blocks_[block].data();
    if (text.data() >= begin && text.data() + text.size() <= begin + blocks_[block].size()) {
      return block_places_[block] + static_cast<std::size_t>(text.data() - begin);
    }
  }
  return 0;  // an empty text of no block
}

std::string_view MadeTexts::At(std::size_t place, std::size_t size) const {
  if (size == 0) return {};
  const auto block = std::upper_bound(block_places_.begin(), block_places_.end(), place) - 1;
  const std::pmr::string& texts = blocks_[static_cast<std::size_t>(block - block_places_.begin())];
  return std::string_view(texts).substr(place - *block, size);
}

std::pmr::string& MadeTexts::BlockWithRoom(std::size_t size) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size) {
    const std::size_t place =
        blocks_.empty() ? 0 : block_places_.back() + blocks_.back().capacity();
    // Made whole before it is added, so that a refusal leaves every block with its place.
    block_places_.reserve(blocks_.size() + 1);
    std::pmr::string block(blocks_.get_allocator());
    block.reserve(std::max(size, NextChunkSize(blocks_.size(), kFirstBlockBytes, kMostBlockBytes)));
    blocks_.push_back(std::move(block));
    block_places_.push_back(place);
  }
  return blocks_.back();
}

}  // namespace quorvant
