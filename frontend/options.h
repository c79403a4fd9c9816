#pragma once

#include <string>
#include <vector>

namespace quorvant {

// What the command line asks for.
struct ParsedOptions {
  enum class Outcome { kRun, kHelp, kError };
  Outcome outcome = Outcome::kRun;
  bool author = false;  // print the about banner instead of the report
  std::string error;    // the message line, with kError
};

// Parses the arguments after argument zero. Options end at "--" (which is consumed), at a lone
// "-", and at the first argument that does not begin with a hyphen; the rest is ignored.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// The usage listing, three lines, naming the program as it was invoked.
std::string UsageListing(const std::string& program_name);

}  // namespace quorvant
