// Landlock forbids the file-system operations and a seccomp filter the network. Landlock judges
// every path operation in the kernel, whichever call reaches it (open, openat2, io_uring), tells
// a file opened for reading from one opened for writing, and allocates nothing in the process.
// It binds only the calling thread and the threads it starts later, which at start are all of
// them; for the network it knows TCP alone. So the second step is a seccomp filter, put on every
// thread at once, that refuses making, connecting or binding any socket at all. The filter is
// written out here rather than made by libseccomp, whose filter generation loops or crashes when
// an allocation fails; this one needs no memory.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/net.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frontend/restrictions.h"

namespace quorvant {
namespace {

// Rights of later Landlock versions than the headers may know.
constexpr std::uint64_t kTruncate = 1ULL << 14;  // version 3

// Every right that changes the file system or runs a program that a Landlock version can deny.
std::uint64_t WriteAndExecuteRights(long version) {
  std::uint64_t rights =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (version >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (version >= 3) rights |= kTruncate;
  return rights;
}

// A ruleset that handles these rights and grants none of them anywhere.
void DenyWritingAndExecuting() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (version < 1) return;  // ENOSYS, or EOPNOTSUPP when the kernel leaves Landlock off
  // Value-initialised, then set: newer kernel headers give the struct more fields (network
  // rights, scopes), which stay zero, so nothing more is handled than this version's file rights.
  landlock_ruleset_attr handled{};
  handled.handled_access_fs = WriteAndExecuteRights(version);
  const long ruleset = syscall(SYS_landlock_create_ruleset, &handled, sizeof handled, 0);
  if (ruleset < 0) return;
  syscall(SYS_landlock_restrict_self, ruleset, 0);
  close(static_cast<int>(ruleset));
}

// The system-call convention that the program itself uses; the filter refuses every call made
// through another (an i386 call from x86-64 code, say), since none of them is the program's.
#if defined(__x86_64__) && !defined(__ILP32__)
constexpr std::uint32_t kNativeArch = AUDIT_ARCH_X86_64;
#elif defined(__i386__)
constexpr std::uint32_t kNativeArch = AUDIT_ARCH_I386;
#elif defined(__aarch64__)
constexpr std::uint32_t kNativeArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kNativeArch = 0;  // not known here: no filter
#endif

constexpr std::uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;

// The two instructions that return kRefuse when the accumulator equals value.
#define QUORVANT_REFUSE_IF(value) \
  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (value), 0, 1), BPF_STMT(BPF_RET | BPF_K, kRefuse)

constexpr sock_filter kNoNetwork[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__) && !defined(__ILP32__)
    // The x32 calls, numbered from this bit on under the same arch.
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
#endif
    QUORVANT_REFUSE_IF(__NR_socket),
    QUORVANT_REFUSE_IF(__NR_connect),
    QUORVANT_REFUSE_IF(__NR_bind),
    // A ring could make and connect sockets without these calls.
    QUORVANT_REFUSE_IF(__NR_io_uring_setup),
#if defined(__NR_socketcall)
    // The older entry of all socket calls on i386, which the C library there still uses: the
    // call's number is its first argument (the low word on a little-endian machine).
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socketcall, 0, 7),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args)),
    QUORVANT_REFUSE_IF(SYS_SOCKET),
    QUORVANT_REFUSE_IF(SYS_CONNECT),
    QUORVANT_REFUSE_IF(SYS_BIND),
#endif
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

#undef QUORVANT_REFUSE_IF

}  // namespace

void RestrictBeforeExchange() {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  DenyWritingAndExecuting();
}

void RestrictAfterExchange() {
  if (kNativeArch == 0) return;
  const sock_fprog program{.len = static_cast<unsigned short>(std::size(kNoNetwork)),
                           .filter = const_cast<sock_filter*>(kNoNetwork)};
  // Fails where the kernel has no seccomp filters (and under qemu-user, which refuses them).
  syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
}

}  // namespace quorvant
