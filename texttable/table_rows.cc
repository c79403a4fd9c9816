#include "texttable/table_rows.h"

#include <algorithm>

namespace quorvant {
namespace {

// Texts per chunk: 64 KiB, small enough to be carved from memory the heap has freed already.
constexpr std::size_t kChunkTexts = 2048;

}  // namespace

void TableRows::Add(std::span<const std::string_view> texts) {
  if (chunks_.empty() || chunks_.back().size() + texts.size() > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(kChunkTexts);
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
