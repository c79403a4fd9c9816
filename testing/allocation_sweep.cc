#include "testing/allocation_sweep.h"

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "testing/read_file.h"

namespace quorvant {
namespace {

const std::regex kErrorLine(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：([^\n]*)\r\n)");

std::vector<std::string> FailureSettings(unsigned long index, FailureMode mode) {
  return {"QUORVANT_FAIL_ALLOCATION=" + std::to_string(index),
          std::string("QUORVANT_FAIL_ALLOCATION_MODE=") +
              (mode == FailureMode::kOnce ? "once" : "onward")};
}

std::string NewTemporaryFile(const char* what) {
  char path[] = "/tmp/quorvant-sweep-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error(std::string("cannot make a file for ") + what);
  close(fd);
  return path;
}

ScriptedResponse Answer(const std::string& body) {
  ScriptedResponse answer;
  answer.body = body;
  return answer;
}

}  // namespace

bool IsSound(Ending ending) { return ending == Ending::kTable || ending == Ending::kErrorLine; }

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kTable:
      return "table";
    case Ending::kErrorLine:
      return "error line";
    case Ending::kSignal:
      return "signal";
    case Ending::kHalfTable:
      return "half table";
    case Ending::kTwoLines:
      return "two lines";
    case Ending::kOther:
      return "other";
  }
  return "?";
}

Ending Judge(const ProgramResult& run, const std::string& table) {
  if (run.signal != 0) return Ending::kSignal;
  if (run.status == 0 && run.out == table && run.err.empty()) return Ending::kTable;
  if (!run.out.empty() && run.status != 0) return Ending::kHalfTable;
  if (std::count(run.err.begin(), run.err.end(), '\n') > 1) return Ending::kTwoLines;
  if (run.status == 1 && run.out.empty() && std::regex_match(run.err, kErrorLine)) {
    return Ending::kErrorLine;
  }
  return Ending::kOther;
}

std::string ErrorLineMessage(const std::string& line) {
  std::smatch match;
  return std::regex_match(line, match, kErrorLine) ? match[1].str() : std::string();
}

CrashSite SiteOf(const std::string& stack) {
  // FILE(SYMBOL+OFFSET)[ADDRESS], SYMBOL empty where the file exports none there.
  static const std::regex kFrame(R"((?:.*/)?([^/(]+)\(([^+)]*)(\+0x[0-9a-f]+)?\)\[0x[0-9a-f]+\])");
  static const std::regex kMachinery(R"(^(libc\.so|ld-linux|liballocation_failure_shim\.so))");
  std::istringstream lines(stack);
  for (std::string line; std::getline(lines, line);) {
    std::smatch frame;
    if (!std::regex_match(line, frame, kFrame)) return {"", "??"};
    const std::string file = frame[1].str();
    if (std::regex_search(file, kMachinery)) continue;
    const std::string function = frame[2].length() > 0 ? frame[2].str() : frame[3].str();
    // A file that is no shared library is the program.
    return {file.find(".so") == std::string::npos ? "" : file, function};
  }
  return {"", "??"};
}

bool IsTlsLibrary(const std::string& library) {
  return library.starts_with("libssl.so") || library.starts_with("libcrypto.so");
}

std::vector<unsigned long> SweptIndices(unsigned long allocations, unsigned long every_up_to,
                                        unsigned long stride) {
  std::vector<unsigned long> indices;
  for (unsigned long index = 1; index <= allocations;
       index += index < every_up_to ? 1 : std::max(stride, 1UL)) {
    indices.push_back(index);
  }
  return indices;
}

AllocationSweep::AllocationSweep(const SweepSetup& setup)
    : setup_(setup),
      lock_(setup.port),
      bank_(ReadFile(setup.certificate_dir + "/server.pem"),
            ReadFile(setup.certificate_dir + "/server.key"), {Answer(setup.answer)}, setup.port),
      crash_stack_file_(NewTemporaryFile("the crash stack")) {
  const std::string count_file = NewTemporaryFile("the allocation count");
  const ProgramResult run = RunWith({"QUORVANT_ALLOCATION_COUNT_FILE=" + count_file});
  allocations_ = std::stoul("0" + ReadFile(count_file));
  unlink(count_file.c_str());
  if (run.status != 0 || !run.err.empty() || run.out.empty() || allocations_ == 0) {
    throw std::runtime_error("the run without failure did not print a table: " + run.err);
  }
  table_ = run.out;
}

AllocationSweep::~AllocationSweep() { unlink(crash_stack_file_.c_str()); }

ProgramResult AllocationSweep::Run(unsigned long index, FailureMode mode) const {
  return RunWith(FailureSettings(index, mode));
}

std::string AllocationSweep::CrashStack() const { return ReadFile(crash_stack_file_); }

std::vector<std::string> AllocationSweep::Environment(std::vector<std::string> failure) const {
  failure.push_back("PATH=/usr/bin:/bin");
  failure.push_back("LD_PRELOAD=" + setup_.shim);
  failure.push_back("QUORVANT_CRASH_STACK_FILE=" + crash_stack_file_);
  return failure;
}

ProgramResult AllocationSweep::RunWith(std::vector<std::string> env) const {
  return RunProgram(setup_.program, {"quorvant"}, Environment(std::move(env)));
}

}  // namespace quorvant
