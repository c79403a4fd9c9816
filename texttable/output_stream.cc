/*
 * Writes bytes to a file descriptor, carrying on after partial writes.
 */
#include "texttable/output_stream.h"

#include <cerrno>

#include <unistd.h>

namespace quorvant {

void FileDescriptorStream::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    // A signal interrupted the call before anything was written, so retry.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the failure is ignored
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quorvant
