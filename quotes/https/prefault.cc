#include "quotes/https/prefault.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quorvant {

void Prefault(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  // The whole pages within the buffer: madvise takes a range that begins on a page.
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t skip = (page - reinterpret_cast<std::uintptr_t>(data) % page) % page;
  if (size > skip && (size - skip) / page > 0) {
    madvise(static_cast<char*>(data) + skip, (size - skip) / page * page, MADV_POPULATE_WRITE);
  }
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace quorvant
