#include "quotes/https/request_head.h"

#include <algorithm>
#include <utility>

namespace quorvant {

std::vector<std::string> RequestHeadLines(const std::vector<HeaderField>& fields, bool post) {
  std::vector<const HeaderField*> sorted;
  const HeaderField* user_agent = nullptr;
  for (const HeaderField& field : fields) {
    if (field.name == "User-Agent") {
      user_agent = &field;
    } else if (field.name != "Content-Length" && (post || field.name != "Content-Type")) {
      sorted.push_back(&field);
    }
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const HeaderField* a, const HeaderField* b) { return a->name < b->name; });
  std::vector<std::string> lines;
  if (user_agent) lines.push_back("User-Agent: " + user_agent->value);
  if (post) lines.push_back("Content-Length: 0");
  for (const HeaderField* field : sorted) {
    std::string line = field->name + ": " + field->value;
    // libcurl 8 sends a Connection line of its own list last, wherever it stands; carried at the
    // end of the line before it, it goes out in its place under every version.
    if (field->name == "Connection" && !lines.empty()) {
      lines.back() += "\r\n" + line;
    } else {
      lines.push_back(std::move(line));
    }
  }
  lines.push_back("Accept-Encoding: gzip");
  return lines;
}

}  // namespace quorvant
