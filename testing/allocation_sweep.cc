#include "testing/allocation_sweep.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "frontend/deadline.h"
#include "testing/read_file.h"

namespace quorvant {
namespace {

const std::regex kErrorLine(
    R"((\d{4}/\d\d/\d\d \d\d:\d\d:\d\d) 获取工商银行牌价错误：([^\n]*)\r\n)");
// How the libraries word a failed allocation: OpenSSL's and LibreSSL's reason, the C library's
// ENOMEM as libcurl and strerror give it, and libcurl's CURLE_OUT_OF_MEMORY.
const std::regex kLibraryAllocationWords(
    R"(malloc failure|errno 12\b|Cannot allocate memory|Out of memory)");

std::string NewTemporaryFile(const char* what) {
  char path[] = "/tmp/quorvant-sweep-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error(std::string("cannot make a file for ") + what);
  close(fd);
  return path;
}

// The faults of the TLS libraries' own that the sweep meets and the program cannot mend, each
// known by the named functions its crash passes through: the innermost first, then its callers
// in order.
struct TlsFault {
  const char* name;
  std::vector<std::string> functions;
};
const TlsFault kTlsFaults[] = {
    {"LibreSSL's bn_i2c overflows the heap when an allocation fails as ecdsa_verify encodes the "
     "signature",
     {"EVP_DigestVerify"}},
    {"LibreSSL's bn_i2c overflows the heap when an allocation fails as ecdsa_verify encodes the "
     "signature",
     {"ASN1_STRING_free", "ASN1_item_free", "ASN1_item_ex_i2d", "EVP_DigestVerify"}},
    {"LibreSSL's X509_chain_up_ref takes a reference to a null certificate when sk_X509_dup fails",
     {"CRYPTO_add_lock", "X509_up_ref", "X509_chain_up_ref"}},
    {"LibreSSL's SSL_new, failing, frees state that it never made", {"SSL_free", "SSL_new"}},
    {"OpenSSL 3.0 takes the lock of its configuration modules that it failed to make",
     {"CRYPTO_THREAD_write_lock", "CONF_modules_load"}},
    // 3.5 asserts in the lock instead ("threads_pthread.c: assertion failed: data != NULL"),
    // from frames that carry no name.
    {"OpenSSL 3.5 takes the lock of its configuration modules that it failed to make",
     {"CONF_modules_load", "CONF_modules_load_file_ex"}},
    {"OpenSSL 3.5 crashes in SSL_set_bio's SSL_set0_rbio as libcurl sets up the connection after "
     "an allocation failed",
     {"SSL_set0_rbio"}},
    {"OpenSSL 3.5 crashes in SSL_set_bio's SSL_set0_wbio as libcurl sets up the connection after "
     "an allocation failed",
     {"SSL_set0_wbio"}},
    // 3.6 (Debian testing): the error that a failed allocation raises allocates its state, which
    // fails again, and so on until the stack overflows; the crash falls anywhere in the round.
    {"OpenSSL 3.6 raises an error for a failed allocation that allocates without end",
     {"CRYPTO_malloc", "CRYPTO_zalloc", "ERR_new", "CRYPTO_malloc", "CRYPTO_zalloc", "ERR_new"}},
    {"OpenSSL 3.6 raises an error for a failed allocation that allocates without end",
     {"CRYPTO_zalloc", "ERR_new", "CRYPTO_malloc", "CRYPTO_zalloc", "ERR_new"}},
    {"OpenSSL 3.6 raises an error for a failed allocation that allocates without end",
     {"ERR_new", "CRYPTO_malloc", "CRYPTO_zalloc", "ERR_new", "CRYPTO_malloc"}},
    {"OpenSSL 3.6 raises an error for a failed allocation that allocates without end",
     {"OPENSSL_init_crypto", "ERR_new", "CRYPTO_malloc", "CRYPTO_zalloc", "ERR_new"}},
    // A run held here waits for good: the sweep takes its stack before its deadline ends it.
    {"OpenSSL 3.5 (and 3.6) waits for good on its own initialisation when an allocation in it "
     "fails: the error it raises starts the same initialisation again",
     {"CRYPTO_THREAD_run_once", "OPENSSL_init_crypto", "ERR_new"}},
};

// The names of the functions of the innermost frames of stack that lie in the TLS library, past
// the C library and the shim, leaving out the frames that have none; empty when the innermost
// such frame lies elsewhere or cannot be read.
std::vector<std::string> InnermostTlsFunctions(const std::string& stack) {
  // glibc 2.41 puts a space before the address; 2.36 none.
  static const std::regex kFrame(
      R"((?:.*/)?([^/(]+)\(([^+)]*)(\+0x[0-9a-f]+)?\) ?\[0x[0-9a-f]+\])");
  static const std::regex kMachinery(R"(^(libc\.so|ld-linux|liballocation_failure_shim\.so))");
  static const std::regex kTls(R"(^(libssl|libcrypto)\.so)");
  std::vector<std::string> functions;
  bool in_tls = false;
  std::istringstream lines(stack);
  for (std::string line; std::getline(lines, line);) {
    std::smatch frame;
    if (!std::regex_match(line, frame, kFrame)) break;
    const std::string file = frame[1].str();
    if (!in_tls && std::regex_search(file, kMachinery)) continue;
    if (!std::regex_search(file, kTls)) break;
    in_tls = true;
    if (frame[2].length() > 0) functions.push_back(frame[2].str());
  }
  return functions;
}

// Whether the two standard errors say the same, the times of error lines aside.
bool SameSaying(const std::string& err, const std::string& clean_err) {
  std::smatch line;
  std::smatch clean_line;
  if (std::regex_match(err, line, kErrorLine) &&
      std::regex_match(clean_err, clean_line, kErrorLine)) {
    return line[2] == clean_line[2];
  }
  return err == clean_err;
}

// Whether err, when it is an error line, gives a time within times.
bool TimedWithin(const std::string& err, const RunTimes& times) {
  std::smatch line;
  if (!std::regex_match(err, line, kErrorLine)) return true;
  return times.earliest <= line[1].str() && line[1].str() <= times.latest;
}

}  // namespace

bool IsSound(Ending ending) {
  return ending == Ending::kUnchanged || ending == Ending::kErrorLine ||
         ending == Ending::kZoneUnloaded;
}

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kUnchanged:
      return "unchanged";
    case Ending::kErrorLine:
      return "error line";
    case Ending::kZoneUnloaded:
      return "out of memory before the zone";
    case Ending::kSignal:
      return "signal";
    case Ending::kHalfTable:
      return "half table";
    case Ending::kTwoLines:
      return "two lines";
    case Ending::kWrongTime:
      return "wrong time";
    case Ending::kOther:
      return "other";
    case Ending::kLibraryWords:
      return "out of memory in a library's words";
    case Ending::kTlsLibraryFault:
      return "a known fault of the TLS library";
    case Ending::kPastDeadline:
      return "past its deadline";
  }
  return "?";
}

std::string Stamp(std::time_t when, bool utc) {
  std::tm fields{};
  if (utc) {
    gmtime_r(&when, &fields);
  } else {
    localtime_r(&when, &fields);
  }
  char stamp[32];
  return std::string(stamp, std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &fields));
}

Ending Judge(const ProgramResult& run, const ProgramResult& clean, FailureMode mode,
             const RunTimes& local_times, const RunTimes& utc_times) {
  if (run.signal != 0) return Ending::kSignal;
  if (!TimedWithin(run.err, local_times)) {
    const bool unloaded = mode == FailureMode::kOnward && run.status == 1 && run.out.empty() &&
                          ErrorLineMessage(run.err) == "out of memory" &&
                          TimedWithin(run.err, utc_times);
    return unloaded ? Ending::kZoneUnloaded : Ending::kWrongTime;
  }
  if (run.status == clean.status && run.out == clean.out && SameSaying(run.err, clean.err)) {
    return Ending::kUnchanged;
  }
  if (!run.out.empty() && run.status != 0) return Ending::kHalfTable;
  if (std::count(run.err.begin(), run.err.end(), '\n') > 1) return Ending::kTwoLines;
  std::smatch line;
  if (run.status == 1 && run.out.empty() && std::regex_match(run.err, line, kErrorLine)) {
    const std::string message = line[2].str();
    // A run that its deadline ended was held: Run knows it by where, as a crash.
    if (message == kDeadlineMessage) return Ending::kPastDeadline;
    return std::regex_search(message, kLibraryAllocationWords) ? Ending::kLibraryWords
                                                               : Ending::kErrorLine;
  }
  return Ending::kOther;
}

std::string ErrorLineMessage(const std::string& line) {
  std::smatch match;
  return std::regex_match(line, match, kErrorLine) ? match[2].str() : std::string();
}

const char* KnownTlsFault(const std::string& stack) {
  const std::vector<std::string> functions = InnermostTlsFunctions(stack);
  for (const TlsFault& fault : kTlsFaults) {
    if (functions.empty() || functions.front() != fault.functions.front()) continue;
    // The callers in their order, others between them.
    auto at = functions.begin();
    for (const std::string& function : fault.functions) {
      at = std::find(at, functions.end(), function);
      if (at == functions.end()) break;
    }
    if (at != functions.end()) return fault.name;
  }
  return nullptr;
}

std::vector<unsigned long> SweptIndices(unsigned long allocations, unsigned long first,
                                        unsigned long every_up_to, unsigned long stride) {
  std::vector<unsigned long> indices;
  for (unsigned long index = std::max(first, 1UL); index <= allocations;
       index += index < every_up_to ? 1 : std::max(stride, 1UL)) {
    indices.push_back(index);
  }
  return indices;
}

AllocationSweep::AllocationSweep(const SweepSetup& setup)
    : setup_(setup), lock_(setup.port), crash_stack_file_(NewTemporaryFile("the crash stack")) {
  const std::string pem = ReadFile(setup.certificate_dir + "/server.pem");
  const std::string key = ReadFile(setup.certificate_dir + "/server.key");
  const std::string count_file = NewTemporaryFile("the allocation count");
  bank_.emplace(pem, key, setup.script, setup.port);
  clean_ = RunWith({"QUORVANT_ALLOCATION_COUNT_FILE=" + count_file});
  allocations_ = std::stoul("0" + ReadFile(count_file));
  unlink(count_file.c_str());
  const std::vector<CapturedRequest> requests = bank_->requests();
  if (clean_.signal != 0 || allocations_ == 0 || requests.size() != setup.script.size()) {
    throw std::runtime_error("the run without failure did not make one request a response: " +
                             clean_.err);
  }
  std::vector<ScriptedResponse> checking = setup.script;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    checking[i].request_head = requests[i].bytes.substr(0, requests[i].bytes.find("\r\n\r\n") + 4);
  }
  bank_.reset();
  bank_.emplace(pem, key, std::move(checking), setup.port);
  const ProgramResult again = RunWith({});
  if (again.status != clean_.status || again.out != clean_.out ||
      !SameSaying(again.err, clean_.err)) {
    throw std::runtime_error(
        "the run without failure ended otherwise against the bank that "
        "checks its request heads: " +
        again.err);
  }
}

AllocationSweep::~AllocationSweep() { unlink(crash_stack_file_.c_str()); }

AllocationSweep::Result AllocationSweep::Run(unsigned long index, FailureMode mode) const {
  const std::time_t start = std::time(nullptr);
  ProgramResult run = RunWith({"QUORVANT_FAIL_ALLOCATION=" + std::to_string(index),
                               std::string("QUORVANT_FAIL_ALLOCATION_MODE=") +
                                   (mode == FailureMode::kOnce ? "once" : "onward")});
  const std::time_t end = std::time(nullptr);
  Ending ending =
      Judge(run, clean_, mode, {Stamp(start), Stamp(end)}, {Stamp(start, true), Stamp(end, true)});
  const bool stopped = ending == Ending::kSignal || ending == Ending::kPastDeadline;
  std::string stack = stopped ? ReadFile(crash_stack_file_) : std::string();
  if (stopped && KnownTlsFault(stack) != nullptr) ending = Ending::kTlsLibraryFault;
  return {ending, std::move(run), std::move(stack)};
}

ProgramResult AllocationSweep::RunWith(std::vector<std::string> env) const {
  env.push_back("PATH=/usr/bin:/bin");
  env.push_back("LD_PRELOAD=" + setup_.shim);
  env.push_back("QUORVANT_CRASH_STACK_FILE=" + crash_stack_file_);
  // A second before the deadline: only a run that it is about to end is still going then.
  env.push_back(
      "QUORVANT_HANG_STACK_AFTER_MS=" +
      std::to_string(std::chrono::milliseconds(kRunDeadline - std::chrono::seconds(1)).count()));
  env.insert(env.end(), setup_.env.begin(), setup_.env.end());
  return RunProgram(setup_.program, {"quorvant"}, env);
}

}  // namespace quorvant
