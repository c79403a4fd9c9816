#pragma once

namespace quorvant {

// The loopback program asks one fixed port, so the runs that use it take turns, in this checkout
// and in any other on the machine (tools/demo.sh takes the same lock): holds the port's lock file
// in /tmp while it lives.
class LoopbackPortLock {
 public:
  explicit LoopbackPortLock(int port);  // waits for the lock; throws when it cannot be had
  ~LoopbackPortLock();
  LoopbackPortLock(const LoopbackPortLock&) = delete;
  LoopbackPortLock& operator=(const LoopbackPortLock&) = delete;

 private:
  int fd_;
};

}  // namespace quorvant
