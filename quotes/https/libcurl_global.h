#pragma once

namespace quorvant {

// libcurl's global set-up, with every allocation libcurl makes going through the allocation watch
// (allocation_watch.h): before any other call of libcurl. Only the first call sets up; a set-up
// that ran out of memory throws std::bad_alloc, then and on every later call.
void SetUpLibcurl();

}  // namespace quorvant
