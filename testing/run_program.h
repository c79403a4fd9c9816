#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quorvant {

struct ProgramResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args (argument zero is args[0]) and exactly the environment env
// ("NAME=value" entries), with no standard input; kills it once time_limit has passed.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env,
                         std::chrono::milliseconds time_limit = std::chrono::seconds(20));

}  // namespace quorvant
