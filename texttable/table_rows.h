#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace quorvant {

// The raw rows of a table, their texts one after another in a single vector: a long table
// costs one allocation for all its texts rather than one per row.
class TableRows {
 public:
  // Appends texts, moved, as the last row.
  void Add(std::vector<std::string>&& texts);

  // Makes room for rows more rows of texts_per_row texts each.
  void Reserve(std::size_t rows, std::size_t texts_per_row);

  std::size_t size() const { return rowEnds_.size(); }
  std::span<const std::string> Row(std::size_t index) const;
  // The number of texts of the row that has most; 0 without rows.
  std::size_t LongestRowSize() const;

 private:
  std::vector<std::string> texts_;
  std::vector<std::size_t> rowEnds_;  // per row, the number of texts up to its end
};

}  // namespace quorvant
