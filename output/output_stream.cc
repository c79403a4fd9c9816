#include "output/output_stream.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quorvant {
namespace {

// Waits until fd takes more bytes; 0, or the errno of a failed wait. The descriptor may be
// non-blocking, set so by a program that shares its file description, and then a full pipe is no
// failure but a wait.
int WaitUntilWritable(int fd) {
  pollfd writable{fd, POLLOUT, 0};
  while (::poll(&writable, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

void FileDescriptorStream::Write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > buffer_size_) Flush();
  if (bytes.size() >= buffer_size_) {
    WriteAll(bytes);
  } else {
    buffer_.append(bytes);
  }
}

void FileDescriptorStream::Flush() {
  WriteAll(buffer_);
  buffer_.clear();
}

void FileDescriptorStream::WriteAll(std::string_view bytes) {
  while (!bytes.empty() && write_error() == 0) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (const int error = WaitUntilWritable(fd_)) set_write_error(error);
      continue;
    }
    if (written < 0) set_write_error(errno);
    if (written == 0) set_write_error(EIO);  // no progress: give up rather than spin
    if (written > 0) bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace quorvant
