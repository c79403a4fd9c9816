#pragma once

#include <cstddef>

namespace quorvant {

// Hints about the pages of a large buffer that is about to be filled: a large answer touches tens
// of MiB, and faulting them in page by page costs about as much as decoding them. Hints only: where
// the system cannot take one, or declines, nothing changes.

// Asks the kernel to back the whole huge pages (2 MiB) within [data, data + size) with huge
// pages.
void AdviseHugePages(const void* data, std::size_t size);

// Has the kernel give [data, data + size) its memory at once, in one call rather than a fault a
// page (Linux 5.14 and later), for a buffer that will be filled whole. Unlike a huge page, it never
// waits for memory to be compacted.
void Prefault(void* data, std::size_t size);

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

}  // namespace quorvant
