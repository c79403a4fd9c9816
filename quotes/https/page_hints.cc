/*
 * Both hints go through one helper, which rounds the range inward to whole units, huge pages or
 * system pages.
 */
#include "quotes/https/page_hints.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace quorvant {
namespace {

// madvise on the whole units of unit bytes within [data, data + size), if there are any.
void AdviseWholeUnits(const void* data, std::size_t size, std::size_t unit, int advice) {
  // With units of 4096, an address 100 past a boundary skips 3996 bytes.
  const std::size_t skip = (unit - reinterpret_cast<std::uintptr_t>(data) % unit) % unit;
  // The first test guards the second: size - skip is unsigned and would wrap.
  if (size <= skip || (size - skip) / unit == 0) return;
  ::madvise(static_cast<char*>(const_cast<void*>(data)) + skip, (size - skip) / unit * unit,
            advice);
}

}  // namespace

void AdviseHugePages(const void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  AdviseWholeUnits(data, size, kHugePageBytes, MADV_HUGEPAGE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

void Prefault(void* data, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
  AdviseWholeUnits(data, size, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)),
                   MADV_POPULATE_WRITE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace quorvant
