/*
 * Shrinks a buffer to the whole huge pages inside it and hands only that range to madvise.
 */
#include "quotes/https/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorvant {

void AdviseHugePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // An aligned address gives 2 MiB here, which the outer modulo turns to 0.
  const std::size_t skip =
      (kHugePageBytes - reinterpret_cast<std::uintptr_t>(data) % kHugePageBytes) % kHugePageBytes;
  if (size <= skip) return;
  const std::size_t length = (size - skip) / kHugePageBytes * kHugePageBytes;
  if (length > 0)
    ::madvise(static_cast<char*>(const_cast<void*>(data)) + skip, length, MADV_HUGEPAGE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace quorvant
