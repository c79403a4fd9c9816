#include "output/output_stream.h"

#include <unistd.h>

#include <cerrno>

namespace quorvant {

void FileDescriptorStream::Write(std::string_view bytes) {
  while (!bytes.empty() && write_error() == 0) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) set_write_error(errno);
    if (written == 0) set_write_error(EIO);  // no progress: give up rather than spin
    if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quorvant
