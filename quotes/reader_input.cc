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

}  // namespace

ReaderInput::ReaderInput(std::string_view json) : json_(json) {
  if (!json_.empty()) Decide();
  Settle();
}

void ReaderInput::Step() {
  if (++pos_ == decided_ && pos_ < json_.size()) Decide();
  Settle();
}

void ReaderInput::Settle() {
  if (pos_ >= json_.size()) {
    current_ = '\0';
    plain_end_ = pos_;
  } else if (pos_ < stand_in_begin_) {
    current_ = json_[pos_];
    plain_end_ = std::min(decided_, stand_in_begin_);
  } else if (pos_ < stand_in_end_) {
    current_ =
        number_stand_in_ ? (pos_ == stand_in_begin_ ? '0' : ' ') : "fffd"[pos_ - stand_in_begin_];
    plain_end_ = pos_ + 1;
  } else {
    current_ = json_[pos_];
    plain_end_ = decided_;
  }
  plain_end_ = std::min(plain_end_, json_.size());
}

void ReaderInput::Decide() {
  // Quotes and the text around them read as they are: the decision reaches as far as the next
  // stand-in, which has to be read before another one is decided.
  std::size_t pos = decided_;
  bool in_string = in_string_;
  while (pos < json_.size()) {
    const char c = json_[pos];
    if (c == '"') {
      in_string = !in_string;
    } else if (in_string ? c == '\\' : c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = pos;
      pos = in_string ? PastEscape(start) : PastNumber(start);
      if (stand_in_end_ > start) break;
      continue;
    }
    ++pos;
  }
  decided_ = pos;
  in_string_ = in_string;
}

// Reads a lone surrogate's escape at pos as \ufffd; returns the position after the escape.
std::size_t ReaderInput::PastEscape(std::size_t pos) {
  const auto is_high = [](int unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  const int unit = EscapedUnit(json_, pos);
  if (is_high(unit) && is_low(EscapedUnit(json_, pos + 6))) return pos + 12;
  if (is_high(unit) || is_low(unit)) {
    stand_in_begin_ = pos + 2;
    stand_in_end_ = pos + 6;
    number_stand_in_ = false;
    return pos + 6;
  }
  return pos + 2;  // the escaped character cannot end the string
}

// Reads the number at start as its stand-in; returns the position after it.
std::size_t ReaderInput::PastNumber(std::size_t start) {
  const NumberScan scan = ScanNumber(json_, start);
  // RapidJSON must meet a faulty number as it stands, the character at fault included.
  if (!scan.complete) return scan.end + 1;
  stand_in_begin_ = start;
  stand_in_end_ = scan.end;
  number_stand_in_ = true;
  return scan.end;
}

std::string_view NumberAt(std::string_view json, std::size_t start) {
  return json.substr(start, ScanNumber(json, start).end - start);
}

}  // namespace quorvant
