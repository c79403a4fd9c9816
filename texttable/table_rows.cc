#include "texttable/table_rows.h"

#include <algorithm>

#include "text/chunk_sizes.h"

namespace quorvant {
namespace {

// Texts per chunk: 32 KiB at first, small enough to be carved from memory the heap has freed
// already, up to 4 MiB.
constexpr std::size_t kFirstChunkTexts = 2048;
constexpr std::size_t kMostChunkTexts = std::size_t{1} << 18;

}  // namespace

void TableRows::Add(std::span<const std::string_view> texts) {
  if (chunks_.empty() || chunks_.back().size() + texts.size() > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(
        NextChunkSize(chunks_.size(), kFirstChunkTexts, kMostChunkTexts));
  }
  std::pmr::vector<std::string_view>& chunk = chunks_.back();
  const std::size_t begin = chunk.size();
  chunk.insert(chunk.end(), texts.begin(), texts.end());
  rows_.push_back(std::span<const std::string_view>(chunk).subspan(begin));
}

std::size_t TableRows::LongestRowSize() const {
  std::size_t longest = 0;
  for (const std::span<const std::string_view> row : rows_) longest = std::max(longest, row.size());
  return longest;
}

}  // namespace quorvant
