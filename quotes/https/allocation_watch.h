#pragma once

#include <openssl/ssl.h>

#include <cstddef>

namespace quorvant {

// libcurl and OpenSSL report an allocation that failed in words of their own, some of which say
// something else (libcurl's CURLE_OUT_OF_MEMORY also stands for a head line beyond its limit).
// The watch counts the failures that the program can see: every allocation libcurl makes, and
// each error of OpenSSL's that names a failed allocation, as OpenSSL queues it and as libcurl
// takes it off the queue (the watch defines ERR_get_error, which passes it on).

// Gives back block, what an allocation of size bytes returned, counting it when it failed.
// libcurl allocates through it (libcurl_global.cc).
void* NoteAllocation(void* block, std::size_t size);

// Makes the connections of context tell the watch of the failed allocations OpenSSL reports.
void WatchTlsAllocations(SSL_CTX* context);

// Counts a failed allocation when OpenSSL's error queue names one as its earliest or latest error.
void NoteQueuedTlsErrors();

// How many failed allocations the watch has seen since the program started.
unsigned long FailedAllocations();

}  // namespace quorvant
