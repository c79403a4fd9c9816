#include "testing/allocation_sweep.h"

#include <unistd.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

#include "testing/read_file.h"

namespace quorvant {
namespace {

const std::regex kErrorLine(
    R"((\d{4}/\d\d/\d\d \d\d:\d\d:\d\d) 获取工商银行牌价错误：([^\n]*)\r\n)");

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
  if (run.status == 1 && run.out.empty() && std::regex_match(run.err, kErrorLine)) {
    return Ending::kErrorLine;
  }
  return Ending::kOther;
}

std::string ErrorLineMessage(const std::string& line) {
  std::smatch match;
  return std::regex_match(line, match, kErrorLine) ? match[2].str() : std::string();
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

AllocationSweep::AllocationSweep(const SweepSetup& setup) : setup_(setup), lock_(setup.port) {
  const std::string pem = ReadFile(setup.certificate_dir + "/server.pem");
  const std::string key = ReadFile(setup.certificate_dir + "/server.key");
  char count_file[] = "/tmp/quorvant-allocations-XXXXXX";
  const int fd = mkstemp(count_file);
  if (fd < 0) throw std::runtime_error("cannot make a file for the allocation count");
  close(fd);
  bank_.emplace(pem, key, setup.script, setup.port);
  clean_ = RunWith({std::string("QUORVANT_ALLOCATION_COUNT_FILE=") + count_file});
  allocations_ = std::stoul("0" + ReadFile(count_file));
  unlink(count_file);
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

AllocationSweep::Result AllocationSweep::Run(unsigned long index, FailureMode mode) const {
  const std::time_t start = std::time(nullptr);
  ProgramResult run = RunWith({"QUORVANT_FAIL_ALLOCATION=" + std::to_string(index),
                               std::string("QUORVANT_FAIL_ALLOCATION_MODE=") +
                                   (mode == FailureMode::kOnce ? "once" : "onward")});
  const std::time_t end = std::time(nullptr);
  const Ending ending =
      Judge(run, clean_, mode, {Stamp(start), Stamp(end)}, {Stamp(start, true), Stamp(end, true)});
  return {ending, std::move(run)};
}

ProgramResult AllocationSweep::RunWith(std::vector<std::string> env) const {
  env.push_back("PATH=/usr/bin:/bin");
  env.push_back("LD_PRELOAD=" + setup_.shim);
  env.insert(env.end(), setup_.env.begin(), setup_.env.end());
  return RunProgram(setup_.program, {"quorvant"}, env);
}

}  // namespace quorvant
