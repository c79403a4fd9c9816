#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quorvant {

// The process environment, by variable name.
using Environment = std::map<std::string, std::string, std::less<>>;

// The value of the variable name, empty when it is unset.
inline std::string_view ValueOf(const Environment& env, std::string_view name) {
  const auto found = env.find(name);
  return found == env.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace quorvant
