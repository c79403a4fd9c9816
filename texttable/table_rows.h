#pragma once

#include <cstddef>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace quorvant {

// The raw rows of a table: views of texts that the caller keeps, held one after another in
// chunks, each twice the one before from a few thousand on. A long table costs a few allocations
// rather than one per row,
// and no chunk is ever moved or grown, so adding rows never copies those before or holds two
// copies of them at once.
class TableRows {
 public:
  // The chunks come from memory.
  explicit TableRows(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : chunks_(memory), rows_(memory) {}

  // Appends texts as the last row; the texts themselves are not copied.
  void Add(std::span<const std::string_view> texts);

  std::size_t size() const { return rows_.size(); }
  std::span<const std::string_view> Row(std::size_t index) const { return rows_[index]; }
  // The number of texts of the row that has most; 0 without rows.
  std::size_t LongestRowSize() const;

 private:
  // A chunk never grows once a row is in it, so the rows' spans stay valid.
  std::pmr::vector<std::pmr::vector<std::string_view>> chunks_;
  std::pmr::vector<std::span<const std::string_view>> rows_;
};

}  // namespace quorvant
