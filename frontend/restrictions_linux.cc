// Landlock forbids the file-system operations and seccomp filters the rest. Landlock judges
// every path operation in the kernel, whichever call reaches it (open, openat2, io_uring), tells
// a file opened for reading from one opened for writing, and allocates nothing in the process.
// It binds only the calling thread and the threads it starts later, which at start are all of
// them; for the network it knows TCP alone, and it judges a device's requests only on a
// descriptor opened after it. So a seccomp filter refuses from start the requests that push
// input into a terminal, on any descriptor, and a second one, once the answer is in, making,
// connecting or binding any socket at all, each put on every thread at once. The filters are
// written out here rather than made by libseccomp, whose filter generation loops or crashes when
// an allocation fails; these need no memory.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/net.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "frontend/landlock_ruleset.h"
#include "frontend/restrictions.h"

namespace quorvant {
namespace {

// Rights and scopes of later Landlock versions than the headers may know.
constexpr std::uint64_t kRefer = 1ULL << 13;                   // version 2
constexpr std::uint64_t kTruncate = 1ULL << 14;                // version 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15;                // version 5
constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // version 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;              // version 6

// A ruleset that handles these rights and grants none of them anywhere.
void DenyWritingAndExecuting() {
  const long version =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (version < 1) return;  // ENOSYS, or EOPNOTSUPP when the kernel leaves Landlock off
  const LandlockRuleset handled = LandlockRulesetFor(version);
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

// The instructions that load the call's number, refusing every call made through another
// convention than the program's: another arch, or on x86-64 the x32 calls, numbered from
// __X32_SYSCALL_BIT on under the same arch.
#define QUORVANT_LOAD_NUMBER_OF_NATIVE_ARCH                                                       \
  BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),                               \
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kNativeArch, 1, 0), BPF_STMT(BPF_RET | BPF_K, kRefuse), \
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))
#if defined(__x86_64__) && !defined(__ILP32__)
#define QUORVANT_LOAD_NATIVE_CALL                                   \
  QUORVANT_LOAD_NUMBER_OF_NATIVE_ARCH,                              \
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, __X32_SYSCALL_BIT, 0, 1), \
      BPF_STMT(BPF_RET | BPF_K, kRefuse)
#else
#define QUORVANT_LOAD_NATIVE_CALL QUORVANT_LOAD_NUMBER_OF_NATIVE_ARCH
#endif

// The two instructions that return kRefuse when the accumulator equals value.
#define QUORVANT_REFUSE_IF(value) \
  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (value), 0, 1), BPF_STMT(BPF_RET | BPF_K, kRefuse)

// From start: no input pushed into a terminal (the user's shell would run it once the program
// ends), nor any of the Linux console's own requests, through any descriptor, even one of a
// terminal opened before. The request is the call's second argument, of which the kernel reads
// the low word (first on a little-endian machine).
constexpr sock_filter kNoTerminalInput[] = {
    QUORVANT_LOAD_NATIVE_CALL,
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioctl, 0, 5),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args) + sizeof(std::uint64_t)),
    QUORVANT_REFUSE_IF(TIOCSTI),
    QUORVANT_REFUSE_IF(TIOCLINUX),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

// Once the answer is in: no socket made, connected or bound.
constexpr sock_filter kNoNetwork[] = {
    QUORVANT_LOAD_NATIVE_CALL,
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
#undef QUORVANT_LOAD_NATIVE_CALL
#undef QUORVANT_LOAD_NUMBER_OF_NATIVE_ARCH

// Puts filter on every thread of the process, for good.
template <std::size_t kLength>
void Install(const sock_filter (&filter)[kLength]) {
  if (kNativeArch == 0) return;
  const sock_fprog program{.len = static_cast<unsigned short>(kLength),
                           .filter = const_cast<sock_filter*>(filter)};
  // Fails where the kernel has no seccomp filters (and under qemu-user, which refuses them).
  syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program);
}

}  // namespace

LandlockRuleset LandlockRulesetFor(long version) {
  LandlockRuleset ruleset;
  if (version < 1) return ruleset;
  ruleset.handled_access_fs =
      LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR |
      LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
  if (version >= 2) ruleset.handled_access_fs |= kRefer;
  if (version >= 3) ruleset.handled_access_fs |= kTruncate;
  // A device opened from here on; standard output, opened before, keeps its terminal's requests.
  if (version >= 5) ruleset.handled_access_fs |= kIoctlDev;
  // Neither the resolver nor anything else of a run signals another process or reaches an
  // abstract Unix socket (the C library's resolver and name services use sockets with paths).
  if (version >= 6) ruleset.scoped = kScopeAbstractUnixSocket | kScopeSignal;
  return ruleset;
}

void RestrictBeforeExchange() {
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  DenyWritingAndExecuting();
  Install(kNoTerminalInput);
}

void RestrictAfterExchange() { Install(kNoNetwork); }

}  // namespace quorvant
