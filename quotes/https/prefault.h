#pragma once

#include <cstddef>

namespace quorvant {

// Has the kernel give [data, data + size) its memory at once, for a large buffer that is about to
// be filled in one go: one call in place of a fault for each page, which for the tens of MiB of a
// large answer costs about as much as decoding them. A hint only: where the kernel cannot (before
// Linux 5.14, or elsewhere), the pages come as they are first written.
void Prefault(void* data, std::size_t size);

}  // namespace quorvant
