#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace quorvant {

// Environment values name terminals and locales, compared with ASCII letters lowercased.
inline std::string AsciiLowercase(std::string_view text) {
  std::string lowercase(text);
  for (char& c : lowercase) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowercase;
}

// Whether a and b hold the same bytes: inline for texts of 4 to 16 bytes, such as the bank's keys,
// in two words each that may overlap.
inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() >= 8 && a.size() <= 16)
    return EndWords<std::uint64_t>(a) == EndWords<std::uint64_t>(b);
  if (a.size() >= 4 && a.size() < 8)
    return EndWords<std::uint32_t>(a) == EndWords<std::uint32_t>(b);
  return a == b;
}

inline bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// text without the leading and trailing code points for which removable holds; bytes that are
// not valid UTF-8 are tested as U+FFFD.
template <typename Predicate>
std::string_view TrimCodePoints(std::string_view text, Predicate removable) {
  // Nearly every text begins and ends with an ASCII character that stays: an ASCII byte is a
  // character of its own.
  const auto stays = [&](char c) { return static_cast<unsigned char>(c) < 0x80 && !removable(c); };
  if (!text.empty() && stays(text.front()) && stays(text.back())) return text;
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (!removable(decoded.code_point)) {
      begin = std::min(begin, pos);
      end = pos + decoded.length;
    }
    pos += decoded.length;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace quorvant
