#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "testing/loopback_port_lock.h"
#include "testing/run_program.h"
#include "testing/tls_test_server.h"

namespace quorvant {

// Whether the chosen allocation alone fails, or it and every later one (memory gone for good).
enum class FailureMode { kOnce, kOnward };

// How a run under a failing allocation ended. The first two are sound.
enum class Ending {
  kTable,      // status 0, the whole table and nothing on standard error: the failure was absorbed
  kErrorLine,  // status 1, one error line on standard error and nothing on standard output
  kSignal,     // ended by a signal
  kHalfTable,  // failed with something of the table on standard output
  kTwoLines,   // more than one line on standard error
  kOther,      // any other status or text
};

bool IsSound(Ending ending);
const char* EndingName(Ending ending);

// How run ended, table being what a run without failure prints.
Ending Judge(const ProgramResult& run, const std::string& table);

// The message of an error line "YYYY/MM/DD hh:mm:ss 获取工商银行牌价错误：message\r\n".
std::string ErrorLineMessage(const std::string& line);

// The indices to fail in a sweep of a run of allocations allocations: every one up to
// every_up_to, then every stride-th.
std::vector<unsigned long> SweptIndices(unsigned long allocations, unsigned long every_up_to,
                                        unsigned long stride);

// Where a crashed run's innermost frames lie, past those of the C library and of the shim
// (abort, the allocator's checks, the shim's own handler): in a shared library, named by its file,
// or in the program itself.
struct CrashSite {
  std::string library;   // the library's file name, such as libcrypto.so.57; empty: the program
  std::string function;  // the innermost frame's symbol there, or its offset when it has none
  bool operator<(const CrashSite& other) const {
    return std::tie(library, function) < std::tie(other.library, other.function);
  }
};

// The site of a stack as the shim writes it (glibc's backtrace_symbols_fd: "FILE(SYMBOL+OFFSET)
// [ADDRESS]" a line, innermost first). A frame it cannot read counts as the program's.
CrashSite SiteOf(const std::string& stack);

// True when library is a TLS library's (libssl, libcrypto): a crash there is that library's own
// unless its stack shows the program handing it something broken.
bool IsTlsLibrary(const std::string& library);

// A program that talks to a stand-in bank on 127.0.0.1, run under the allocation-failure shim.
struct SweepSetup {
  std::string program;
  std::string shim;             // the shared library to preload
  std::string certificate_dir;  // the stand-in's server.pem and server.key
  std::string answer;           // the body the stand-in serves
  int port;
};

// Serves the answer while it lives, holding the port's lock, and runs the program with one
// allocation failing at a time.
class AllocationSweep {
 public:
  // Makes one run in which nothing fails: it must print the table.
  explicit AllocationSweep(const SweepSetup& setup);
  ~AllocationSweep();
  AllocationSweep(const AllocationSweep&) = delete;
  AllocationSweep& operator=(const AllocationSweep&) = delete;

  unsigned long allocations() const { return allocations_; }  // of the run without failure
  const std::string& table() const { return table_; }

  ProgramResult Run(unsigned long index, FailureMode mode) const;
  // The stack that the shim wrote when the last run crashed, as SiteOf reads it.
  std::string CrashStack() const;

 private:
  std::vector<std::string> Environment(std::vector<std::string> failure) const;
  ProgramResult RunWith(std::vector<std::string> env) const;

  SweepSetup setup_;
  LoopbackPortLock lock_;
  TlsTestServer bank_;
  unsigned long allocations_ = 0;
  std::string table_;
  std::string crash_stack_file_;
};

}  // namespace quorvant
