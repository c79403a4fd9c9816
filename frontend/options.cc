/*
 * Reads the arguments in one pass from left to right, stopping at the first operand, help request
 * or error. ParseBool judges the text after "=", and Failure builds an error result that drops any
 * author value set earlier. Nothing is printed here; the outcome goes back to the caller.
 */
#include "frontend/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "text/quoted_text.h"

namespace quorvant {
namespace {

// The spellings of a boolean value that the author option accepts.
std::optional<bool> ParseBool(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kTrue = {"1", "t", "T", "TRUE", "true", "True"};
  static constexpr std::array<std::string_view, 6> kFalse = {"0",     "f",     "F",
                                                             "FALSE", "false", "False"};
  if (std::ranges::find(kTrue, value) != kTrue.end()) return true;
  if (std::ranges::find(kFalse, value) != kFalse.end()) return false;
  return std::nullopt;
}

ParsedOptions Failure(std::string message) {
  return {ParsedOptions::Outcome::kError, false, std::move(message)};
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Comes before the name is cut out, since "--" would leave an empty name and be refused as bad
    // syntax.
    if (arg == "--") break;
    if (arg.size() < 2 || arg[0] != '-') break;
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Failure("bad flag syntax: " + std::string(arg));
    }
    std::optional<std::string_view> value;
    // Cuts at the first "=", so "-author=" has an empty value, not a missing one, and ParseBool
    // refuses it.
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    if (name != "author") {
      if (name == "help" || name == "h") return {ParsedOptions::Outcome::kHelp, false, ""};
      return Failure("flag provided but not defined: -" + std::string(name));
    }
    // A value never comes from the next argument: "-author false" sets true, then stops at
    // "false". The last setting wins, so "-author -author=0" gives false.
    if (!value) {
      parsed.author = true;
    } else if (const std::optional<bool> flag = ParseBool(*value)) {
      parsed.author = *flag;
    } else {
      return Failure("invalid boolean value " + QuotedText(*value) + " for -author: parse error");
    }
  }
  return parsed;
}

std::string UsageListing(const std::string& program_name) {
  return "Usage of " + program_name + ":\n  -author\n    \t\n";
}

}  // namespace quorvant
