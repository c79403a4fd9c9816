#include "quotes/https/allocation_watch.h"

#include <openssl/err.h>

#include <atomic>
#include <cerrno>

namespace quorvant {
namespace {

// libcurl's resolver thread allocates too, hence an atomic.
std::atomic<unsigned long> failed_allocations{0};

bool NamesFailedAllocation(unsigned long error) {
  return error != 0 && ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE;
}

// The errors of a call are queued when it returns or sends an alert; libcurl takes the earliest
// off the queue once the call has returned, so they are looked at here. OpenSSL words many a
// failed allocation as something else ("unsupported", "decode error"), but the C library's
// ENOMEM is then still there.
void OnTlsEvent(const SSL*, int where, int) {
  if ((where & (SSL_CB_EXIT | SSL_CB_ALERT)) == 0) return;
  if (errno == ENOMEM) {
    failed_allocations.fetch_add(1, std::memory_order_relaxed);
  } else {
    NoteQueuedTlsErrors();
  }
}

}  // namespace

void* NoteAllocation(void* block, std::size_t size) {
  if (block == nullptr && size != 0) failed_allocations.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void NoteQueuedTlsErrors() {
  if (NamesFailedAllocation(ERR_peek_error()) || NamesFailedAllocation(ERR_peek_last_error())) {
    failed_allocations.fetch_add(1, std::memory_order_relaxed);
  }
}

void WatchTlsAllocations(SSL_CTX* context) { SSL_CTX_set_info_callback(context, OnTlsEvent); }

}  // namespace quorvant

// libcurl takes the earliest error off OpenSSL's queue when a read, a write or a step of the
// handshake fails, and words it as its own; the C library's ENOMEM is gone by the time the request
// has failed. A read that could not allocate sends no alert and ends no handshake step, so the
// info callback never sees it either. So the watch defines ERR_get_error itself: the executable's
// definition stands in for the library's for every caller, libcurl among them, and this one looks
// at each error as it is taken.
unsigned long ERR_get_error() {  // NOLINT(readability-identifier-naming): the library's name
#ifdef LIBRESSL_VERSION_NUMBER
  const unsigned long error = ERR_get_error_line_data(nullptr, nullptr, nullptr, nullptr);
#else
  const unsigned long error = ERR_get_error_all(nullptr, nullptr, nullptr, nullptr, nullptr);
#endif
  if (quorvant::NamesFailedAllocation(error)) {
    quorvant::failed_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  return error;
}

namespace quorvant {

unsigned long FailedAllocations() { return failed_allocations.load(std::memory_order_relaxed); }

}  // namespace quorvant
