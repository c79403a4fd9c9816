#include "quotes/reader_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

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
  stand_ins_.reserve(kStandInsAhead + 1);
  Settle();
}

void ReaderInput::Settle() {
  if (pos_ == json_.size()) {
    current_ = '\0';
    plain_end_ = pos_;
    return;
  }
  if (pos_ == found_end_) FindStandIns();
  // The reading moves one character at a time, and no stand-in is empty.
  if (pos_ == next_->end) ++next_;
  if (pos_ < next_->begin) {
    current_ = json_[pos_];
    plain_end_ = std::min(next_->begin, found_end_);
  } else {
    const std::size_t offset = pos_ - next_->begin;
    current_ = next_->number ? (offset == 0 ? '0' : ' ') : "fffd"[offset];
    plain_end_ = pos_ + 1;
  }
}

void ReaderInput::FindStandIns() {
  // Those found before all lie behind the reading by now.
  stand_ins_.clear();
  const std::string_view json = json_;
  std::size_t pos = found_end_;
  bool in_string = in_string_;
  while (pos < json.size()) {
    const char c = json[pos];
    if (c == '"') {
      in_string = !in_string;
    } else if (in_string ? c == '\\' : c == '-' || (c >= '0' && c <= '9')) {
      pos = in_string ? PastEscape(pos) : PastNumber(pos);
      if (stand_ins_.size() == kStandInsAhead) break;
      continue;
    }
    ++pos;
  }
  found_end_ = std::min(pos, json.size());
  in_string_ = in_string;
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  stand_ins_.push_back({kNever, kNever, false});
  next_ = stand_ins_.data();
}

// Reads a lone surrogate's escape at pos as \ufffd; returns the position after the escape.
std::size_t ReaderInput::PastEscape(std::size_t pos) {
  const auto is_high = [](int unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  const int unit = EscapedUnit(json_, pos);
  if (is_high(unit) && is_low(EscapedUnit(json_, pos + 6))) return pos + 12;
  if (is_high(unit) || is_low(unit)) {
    stand_ins_.push_back({pos + 2, pos + 6, false});
    return pos + 6;
  }
  return pos + 2;  // the escaped character cannot end the string
}

// Reads the number at start as its stand-in; returns the position after it.
std::size_t ReaderInput::PastNumber(std::size_t start) {
  const NumberScan scan = ScanNumber(json_, start);
  // RapidJSON must meet a faulty number as it stands, the character at fault included.
  if (!scan.complete) return scan.end + 1;
  stand_ins_.push_back({start, scan.end, true});
  return scan.end;
}

std::string_view NumberAt(std::string_view json, std::size_t start) {
  return json.substr(start, ScanNumber(json, start).end - start);
}

}  // namespace quorvant
