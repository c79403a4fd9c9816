#include "texttable/table_rows.h"

#include <algorithm>
#include <iterator>

namespace quorvant {

void TableRows::Add(std::vector<std::string>&& texts) {
  texts_.insert(texts_.end(), std::make_move_iterator(texts.begin()),
                std::make_move_iterator(texts.end()));
  rowEnds_.push_back(texts_.size());
}

void TableRows::Reserve(std::size_t rows, std::size_t texts_per_row) {
  texts_.reserve(texts_.size() + rows * texts_per_row);
  rowEnds_.reserve(rowEnds_.size() + rows);
}

std::span<const std::string> TableRows::Row(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : rowEnds_[index - 1];
  return std::span<const std::string>(texts_).subspan(begin, rowEnds_[index] - begin);
}

std::size_t TableRows::LongestRowSize() const {
  std::size_t longest = 0;
  for (std::size_t index = 0, begin = 0; index < rowEnds_.size(); begin = rowEnds_[index++]) {
    longest = std::max(longest, rowEnds_[index] - begin);
  }
  return longest;
}

}  // namespace quorvant
