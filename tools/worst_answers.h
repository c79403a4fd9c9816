#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorvant {

// An answer of the bank's shape, made to take the most memory or output that the answer limits
// let through, or to pass them just so.
struct WorstAnswer {
  std::string name;
  std::string body;
  std::map<std::string, std::string> environment = {};  // what the run needs besides, as TABWIDTH
  std::string refusal = {};  // empty when the answer is drawn, else words of its error line
};

// The names of the answers, in a fixed order.
std::vector<std::string> WorstAnswerNames();

// The answer of that name; each is made on demand, as the largest take tens of MiB.
WorstAnswer MakeWorstAnswer(const std::string& name);

}  // namespace quorvant
