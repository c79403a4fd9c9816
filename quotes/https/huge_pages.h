#pragma once

#include <cstddef>

namespace quorvant {

// Asks the kernel to back the whole huge pages (2 MiB) within [data, data + size) with huge
// pages, for a large buffer that is about to be filled in one go. A large answer touches tens of
// MiB, and faulting them in page by page costs about as much as decoding them. A hint only: where
// the system has no such pages, or declines, nothing changes.
void AdviseHugePages(const void* data, std::size_t size);

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace quorvant
