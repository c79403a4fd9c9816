/*
 * Measures a program's run without failure, then reruns it with chosen allocations failing and
 * sorts the outcomes. The constructor counts the allocations and keeps the printed table.
 * SweptIndices picks indices from such a count, Run starts the program with one of them, and Judge
 * compares the result with the table.
 */
#include "testing/allocation_sweep.h"

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "testing/read_file.h"

namespace quorvant {
namespace {

const std::regex kErrorLine(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：([^\n]*)\r\n)");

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

// The order decides runs that fit several endings: a signal wins over whatever was printed, and
// output with a failing status is a half table even when standard error holds two lines.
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

// A line that does not match as a whole gives an empty string.
std::string ErrorLineMessage(const std::string& line) {
  std::smatch match;
  return std::regex_match(line, match, kErrorLine) ? match[1].str() : std::string();
}

// With 10 allocations, every_up_to 3 and stride 4 the indices are 1, 2, 3 and 7. A stride of 0
// counts as 1, or the loop would not end.
std::vector<unsigned long> SweptIndices(unsigned long allocations, unsigned long every_up_to,
                                        unsigned long stride) {
  std::vector<unsigned long> indices;
  for (unsigned long index = 1; index <= allocations;
       index += index < every_up_to ? 1 : std::max(stride, 1UL)) {
    indices.push_back(index);
  }
  return indices;
}

// Members are built in the order declared, so the lock is held before the server takes the port;
// they go in reverse, the server before the lock.
AllocationSweep::AllocationSweep(const SweepSetup& setup)
    : setup_(setup),
      lock_(setup.port),
      bank_(ReadFile(setup.certificate_dir + "/server.pem"),
            ReadFile(setup.certificate_dir + "/server.key"), {Answer(setup.answer)}, setup.port) {
  char count_file[] = "/tmp/quorvant-allocations-XXXXXX";
  const int fd = mkstemp(count_file);
  if (fd < 0) throw std::runtime_error("cannot make a file for the allocation count");
  close(fd);
  const ProgramResult run = RunWith({std::string("QUORVANT_ALLOCATION_COUNT_FILE=") + count_file});
  // The leading 0 turns an empty file into a count of 0, which the check below rejects; stoul
  // would throw on an empty string.
  allocations_ = std::stoul("0" + ReadFile(count_file));
  unlink(count_file);
  if (run.status != 0 || !run.err.empty() || run.out.empty() || allocations_ == 0) {
    throw std::runtime_error("the run without failure did not print a table: " + run.err);
  }
  table_ = run.out;
}

ProgramResult AllocationSweep::Run(unsigned long index, FailureMode mode) const {
  return RunWith({"QUORVANT_FAIL_ALLOCATION=" + std::to_string(index),
                  std::string("QUORVANT_FAIL_ALLOCATION_MODE=") +
                      (mode == FailureMode::kOnce ? "once" : "onward")});
}

// The program's environment is this list alone; nothing is inherited from the calling process.
ProgramResult AllocationSweep::RunWith(std::vector<std::string> env) const {
  env.push_back("PATH=/usr/bin:/bin");
  env.push_back("LD_PRELOAD=" + setup_.shim);
  return RunProgram(setup_.program, {"quorvant"}, env);
}

}  // namespace quorvant
