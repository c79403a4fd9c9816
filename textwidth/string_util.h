#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// Environment values name terminals and locales, compared with ASCII letters lowercased.
inline std::string AsciiLowercase(std::string_view text) {
  std::string lowercase(text);
  for (char& c : lowercase) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowercase;
}

inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace quorvant
