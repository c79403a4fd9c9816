#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvant {

struct ProgramResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  int signal = 0;   // the signal that ended the program, or 0
  std::string out;
  std::string err;
  std::size_t out_size = 0;  // the bytes of standard output, kept in out or not
};

// Who reads the program's standard output: the caller, through a pipe or through a
// pseudo-terminal in raw mode (the bytes as written, nothing translated), or no one (a pipe whose
// reader has gone).
// kCallerKeepingTheEnd keeps only the last few KiB in out, for an output larger than a test should
// hold.
enum class OutputReader { kCaller, kCallerKeepingTheEnd, kCallerOnATerminal, kGone };

// Runs program with args (argument zero is args[0]) and exactly the environment env
// ("NAME=value" entries), with no standard input and with SIGPIPE's default action whatever the
// caller's; kills it once time_limit has passed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env,
                         OutputReader output_reader = OutputReader::kCaller,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(20));

}  // namespace quorvant
