/*
 * Takes turns on a port through an exclusive flock on a file named after it, held until the
 * descriptor is closed.
 */
#include "testing/loopback_port_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace quorvant {

LoopbackPortLock::LoopbackPortLock(int port)
    : fd_(open(("/tmp/quorvant-loopback-" + std::to_string(port) + ".lock").c_str(),
               O_CREAT | O_RDWR | O_CLOEXEC, 0666)) {
  if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) {
    // No destructor runs when the constructor throws, so the descriptor is closed here.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("cannot lock the loopback port");
  }
}

LoopbackPortLock::~LoopbackPortLock() { close(fd_); }

}  // namespace quorvant
