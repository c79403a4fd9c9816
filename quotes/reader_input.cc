#include "quotes/reader_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace quorvant {
namespace {

bool IsDigit(std::string_view text, std::size_t pos) {
  return pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]));
}

// The UTF-16 unit of the escape \uXXXX at pos, or -1 when there is none.
int EscapedUnit(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data() + pos + 2, text.data() + pos + 6, value, 16);
  return ec == std::errc() && end == text.data() + pos + 6 ? static_cast<int>(value) : -1;
}

// Rewrites the escape at pos when it is a lone surrogate; returns the position after it.
std::size_t PastEscape(std::string& text, std::size_t pos) {
  const auto is_high = [](int unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  const int unit = EscapedUnit(text, pos);
  if (is_high(unit) && is_low(EscapedUnit(text, pos + 6))) return pos + 12;
  if (is_high(unit) || is_low(unit)) {
    text.replace(pos + 2, 4, "fffd");
    return pos + 6;
  }
  return pos + 2;  // the escaped character cannot end the string
}

struct NumberScan {
  std::size_t end;
  bool complete;  // false: a minus sign, decimal point or exponent mark lacks its digit, and
                  // end is the character that RapidJSON finds at fault
};

NumberScan ScanNumber(std::string_view text, std::size_t start) {
  std::size_t end = start;
  const auto digits = [&] {
    if (!IsDigit(text, end)) return false;
    while (IsDigit(text, end)) ++end;
    return true;
  };
  if (text[end] == '-') ++end;
  if (IsDigit(text, end) && text[end] == '0') {
    ++end;
  } else if (!digits()) {
    return {end, false};
  }
  if (end < text.size() && text[end] == '.' && (++end, !digits())) return {end, false};
  if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
    if (++end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    if (!digits()) return {end, false};
  }
  return {end, true};
}

// Puts a stand-in in place of the number at start; returns the position after it.
std::size_t StandInForNumber(std::string& text, std::size_t start) {
  const NumberScan scan = ScanNumber(text, start);
  // RapidJSON must meet a faulty number as it stands, the character at fault included.
  if (!scan.complete) return scan.end + 1;
  text[start] = '0';
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(start) + 1,
            text.begin() + static_cast<std::ptrdiff_t>(scan.end), ' ');
  return scan.end;
}

}  // namespace

std::string PrepareReaderInput(std::string_view json) {
  std::string text(json);
  bool in_string = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == '"') {
      in_string = !in_string;
      ++pos;
    } else if (in_string) {
      pos = c == '\\' ? PastEscape(text, pos) : pos + 1;
    } else if (c == '-' || IsDigit(text, pos)) {
      pos = StandInForNumber(text, pos);
    } else {
      ++pos;
    }
  }
  return text;
}

std::string_view NumberAt(std::string_view json, std::size_t start) {
  return json.substr(start, ScanNumber(json, start).end - start);
}

}  // namespace quorvant
