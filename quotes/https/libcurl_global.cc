/*
 * Sets libcurl up with allocation callbacks that call the C library and pass each new block
 * through NoteAllocation.
 */
#include "quotes/https/libcurl_global.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "quotes/https/allocation_watch.h"

namespace quorvant {
namespace {

void* Malloc(std::size_t size) { return NoteAllocation(std::malloc(size), size); }
void* Calloc(std::size_t count, std::size_t size) {
  return NoteAllocation(std::calloc(count, size), count * size);
}
void* Realloc(void* block, std::size_t size) {
  return NoteAllocation(std::realloc(block, size), size);
}
// A copy takes at least its terminator, so the request is never for 0 bytes.
char* Strdup(const char* text) { return static_cast<char*>(NoteAllocation(strdup(text), 1)); }
void Free(void* block) { std::free(block); }

}  // namespace

void SetUpLibcurl() {
  // The static keeps the code, so later calls test the first outcome.
  static const CURLcode initialised =
      curl_global_init_mem(CURL_GLOBAL_DEFAULT, Malloc, Free, Realloc, Strdup, Calloc);
  if (initialised == CURLE_OUT_OF_MEMORY) throw std::bad_alloc();
}

}  // namespace quorvant
