// Loaded with LD_PRELOAD, makes one allocation of a program fail, counting those made from main
// on, so that a test can show what the program does when memory runs out at that point:
//   QUORVANT_FAIL_ALLOCATION=N       the N-th allocation from main on fails (1 is the first)
//   QUORVANT_FAIL_ALLOCATION_MODE    "once" (the default) or "onward": N and every later one fail
//   QUORVANT_ALLOCATION_COUNT_FILE   at exit, the number of allocations counted is written there
//                                    (opened before main, since the program gives up opening
//                                    files for writing)
//   QUORVANT_CRASH_STACK_FILE        on a crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL), the
//                                    stack is written there, a frame a line, innermost first
//   QUORVANT_HANG_STACK_AFTER_MS     a run of main's thread still going this many milliseconds
//                                    after main began has its stack written there too, and goes
//                                    on: the stack of a run that hangs, before its deadline ends it
// Every allocation function of the C library is replaced; operator new and the libraries that
// the program links (OpenSSL, libcurl, zlib) all come down to them. The memory itself comes from
// the C library's own allocator, so free needs no replacement.
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The C library's names are reserved and its declarations' parameters are named as reserved too:
// this file has to use the first and cannot match the second.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

namespace {

std::atomic<bool> counting{false};
std::atomic<unsigned long> counted{0};
unsigned long fail_at = 0;  // 0: none fails
bool fail_onward = false;
int count_fd = -1;

// Counts one allocation and tells whether it is to fail.
bool Fails() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  const unsigned long index = counted.fetch_add(1, std::memory_order_relaxed) + 1;
  if (fail_at == 0 || index < fail_at || (index > fail_at && !fail_onward)) return false;
  errno = ENOMEM;
  return true;
}

int crash_stack_fd = -1;

// The stack of the thread that the signal stopped, in place of any written before.
void WriteStack() {
  void* frames[128];
  const int depth = backtrace(frames, 128);
  if (ftruncate(crash_stack_fd, 0) != 0 || lseek(crash_stack_fd, 0, SEEK_SET) != 0) return;
  backtrace_symbols_fd(frames, depth, crash_stack_fd);
}

void WriteCrashStack(int signal_number) {
  WriteStack();
  raise(signal_number);  // the default action again, as the handler was reset
}

void WriteHangStack(int /*signal_number*/) {
  const int saved_errno = errno;
  WriteStack();
  errno = saved_errno;
}

// glibc names the thread's field so from 2.38 on.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

// SIGUSR2 to main's thread alone, after_ms from now, by a timer that the kernel keeps: no thread of
// the shim's, and no allocation.
void WriteHangStackAfter(long after_ms) {
  struct sigaction action = {};
  action.sa_handler = WriteHangStack;
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR2, &action, nullptr);
  sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGUSR2;
  event.sigev_notify_thread_id = gettid();
  timer_t timer = nullptr;
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) return;
  itimerspec when = {};
  when.it_value.tv_sec = after_ms / 1000;
  when.it_value.tv_nsec = after_ms % 1000 * 1'000'000;
  timer_settime(timer, 0, &when, nullptr);
}

// The stack of the very run that crashed: a failure's place in the count varies a little from
// run to run, so a repeated run may not crash at all.
void WriteCrashStackTo(const char* path) {
  crash_stack_fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (crash_stack_fd < 0) return;
  void* frame = nullptr;
  backtrace(&frame, 1);  // loads what backtrace needs now, while memory is there
  // A stack of its own for the handler, so that a stack overflow has its stack written too.
  static char handler_stack[1 << 16];
  stack_t alternate = {};
  alternate.ss_sp = handler_stack;
  alternate.ss_size = sizeof handler_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action = {};
  action.sa_handler = WriteCrashStack;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (const int signal_number : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    sigaction(signal_number, &action, nullptr);
  }
}

using MainFunction = int (*)(int, char**, char**);
MainFunction real_main = nullptr;

int CountingMain(int argc, char** argv, char** envp) {
  if (const char* index = std::getenv("QUORVANT_FAIL_ALLOCATION")) {
    fail_at = std::strtoul(index, nullptr, 10);
  }
  const char* mode = std::getenv("QUORVANT_FAIL_ALLOCATION_MODE");
  fail_onward = mode != nullptr && std::strcmp(mode, "onward") == 0;
  if (const char* count_file = std::getenv("QUORVANT_ALLOCATION_COUNT_FILE")) {
    count_fd = open(count_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (const char* path = std::getenv("QUORVANT_CRASH_STACK_FILE")) WriteCrashStackTo(path);
  const char* hang_after = std::getenv("QUORVANT_HANG_STACK_AFTER_MS");
  if (hang_after != nullptr && crash_stack_fd >= 0) {
    WriteHangStackAfter(std::strtol(hang_after, nullptr, 10));
  }
  counting = true;
  return real_main(argc, argv, envp);
}

__attribute__((destructor)) void WriteCount() {
  if (count_fd < 0) return;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%lu\n", counted.load());
  if (write(count_fd, text, static_cast<std::size_t>(length)) != length) std::abort();
  close(count_fd);
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" {

// The C library calls main from here: wrapping it starts the count at main.
int __libc_start_main(MainFunction main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtld_fini)(), void* stack_end) {
  using StartMain = int (*)(MainFunction, int, char**, void (*)(), void (*)(), void (*)(), void*);
  auto* const start = reinterpret_cast<StartMain>(dlsym(RTLD_NEXT, "__libc_start_main"));
  real_main = main;
  return start(CountingMain, argc, argv, init, fini, rtld_fini, stack_end);
}

void* malloc(std::size_t size) { return Fails() ? nullptr : __libc_malloc(size); }

void* calloc(std::size_t count, std::size_t size) {
  return Fails() ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return Fails() ? nullptr : __libc_realloc(block, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) {
  std::size_t total = 0;
  if (__builtin_mul_overflow(count, size, &total)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, total);
}

void* memalign(std::size_t alignment, std::size_t size) {
  return Fails() ? nullptr : __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* const allocated = memalign(alignment, size);
  if (allocated == nullptr) return ENOMEM;
  *block = allocated;
  return 0;
}

void* valloc(std::size_t size) { return memalign(static_cast<std::size_t>(getpagesize()), size); }

}  // extern "C"
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
