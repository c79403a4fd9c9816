#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>

namespace quorvant {

// The room of the next chunk of a store that has made count of them: each twice the one before,
// from first up to most. A small table takes little, and a large one few chunks, whose largest
// may lie on huge pages (MemoryBudget).
constexpr std::size_t NextChunkSize(std::size_t count, std::size_t first, std::size_t most) {
  return count >= static_cast<std::size_t>(std::bit_width(most / first))
             ? most
             : std::min(most, first << count);
}

}  // namespace quorvant
