#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "testing/loopback_port_lock.h"
#include "testing/run_program.h"
#include "testing/tls_test_server.h"

namespace quorvant {

// Whether the chosen allocation alone fails, or it and every later one (memory gone for good).
enum class FailureMode { kOnce, kOnward };

// How a run under a failing allocation ended. The first three are sound.
enum class Ending {
  kUnchanged,  // as the run without failure ended: the failure was absorbed
  kErrorLine,  // status 1, one error line on standard error and nothing on standard output
  // The error line "out of memory" in UTC, memory gone for good before the time zone was loaded:
  // without memory the zone is never known.
  kZoneUnloaded,
  kSignal,     // ended by a signal
  kHalfTable,  // failed with something of the table on standard output
  kTwoLines,   // more than one line on standard error
  kWrongTime,  // an error line whose time is not the local time of the run
  kOther,      // any other status or text, a table other than the run's without failure among them
  // An error line that says a failed allocation in a library's own words ("malloc failure",
  // "errno 12"): the program did not see that memory ran out.
  kLibraryWords,
  // Ended by a signal, or by its deadline while held, in a known fault of the TLS library's own
  // (KnownTlsFault): not sound, but no fault of the program's.
  kTlsLibraryFault,
  kPastDeadline,  // ended by its deadline, held elsewhere than in a known fault
};

bool IsSound(Ending ending);
const char* EndingName(Ending ending);

// The times, as an error line gives them, between which a run was made.
struct RunTimes {
  std::string earliest;
  std::string latest;
};

// "YYYY/MM/DD hh:mm:ss", the local time of when, or its UTC.
std::string Stamp(std::time_t when, bool utc = false);

// How run ended, made within local_times (utc_times in UTC) with allocations failing as mode
// says, clean being how the run without failure ended.
Ending Judge(const ProgramResult& run, const ProgramResult& clean, FailureMode mode,
             const RunTimes& local_times, const RunTimes& utc_times);

// The message of an error line "YYYY/MM/DD hh:mm:ss 获取工商银行牌价错误：message\r\n".
std::string ErrorLineMessage(const std::string& line);

// The indices to fail in a sweep of a run of allocations allocations: from first on, every one up
// to every_up_to, then every stride-th.
std::vector<unsigned long> SweptIndices(unsigned long allocations, unsigned long first,
                                        unsigned long every_up_to, unsigned long stride);

// The known fault of the TLS library that a crash's stack, as the shim writes it (glibc's
// backtrace_symbols_fd: "FILE(SYMBOL+OFFSET)[ADDRESS]" a line, innermost first), shows; nullptr
// when it shows none. A fault is known by the functions of the TLS library, callee before caller,
// that stand among the innermost frames past the C library and the shim, before any frame of
// another file: the program's own faults, and the TLS library's other crashes, stay faults.
const char* KnownTlsFault(const std::string& stack);

// A program that talks to a stand-in bank on 127.0.0.1, run under the allocation-failure shim.
struct SweepSetup {
  std::string program;
  std::string shim;                      // the shared library to preload
  std::string certificate_dir;           // the stand-in's server.pem and server.key
  std::vector<ScriptedResponse> script;  // what the stand-in answers, one response a request
  std::vector<std::string> env;          // added to the program's, such as "TZ=Asia/Shanghai"
  int port;
};

// Serves the script while it lives, holding the port's lock, and runs the program with one
// allocation failing at a time. The stand-in answers only the request heads of the run without
// failure with the script; any other head gets kOtherHeadAnswer, whose table tells a damaged
// request from a sound one.
class AllocationSweep {
 public:
  // Makes one run in which nothing fails, records its request heads, and makes it again against
  // the stand-in that checks them: both must end alike.
  explicit AllocationSweep(const SweepSetup& setup);
  ~AllocationSweep();
  AllocationSweep(const AllocationSweep&) = delete;
  AllocationSweep& operator=(const AllocationSweep&) = delete;

  unsigned long allocations() const { return allocations_; }  // of the run without failure
  const ProgramResult& clean() const { return clean_; }       // how that run ended

  struct Result {
    Ending ending;
    ProgramResult run;
    // Of a run ended by a signal or by its deadline, as the shim wrote it.
    std::string crash_stack;
  };
  Result Run(unsigned long index, FailureMode mode) const;

 private:
  ProgramResult RunWith(std::vector<std::string> env) const;

  SweepSetup setup_;
  LoopbackPortLock lock_;
  std::optional<TlsTestServer> bank_;
  unsigned long allocations_ = 0;
  ProgramResult clean_;
  std::string crash_stack_file_;
};

}  // namespace quorvant
