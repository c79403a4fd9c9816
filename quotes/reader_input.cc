#include "quotes/reader_input.h"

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

// The first byte of text from pos on that cannot stand in a string as it is: a quote, a backslash
// or a control character.
std::size_t PlainTextEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != '"' && text[pos] != '\\' &&
         static_cast<unsigned char>(text[pos]) >= 0x20) {
    ++pos;
  }
  return pos;
}

}  // namespace

ReaderInput::ReaderInput(std::string_view json, std::pmr::memory_resource* memory)
    : json_(json), unescaped_(memory) {
  Settle();
}

void ReaderInput::Advance() {
  if (pos_ == json_.size()) return;
  // A quote that no span holds opens or closes a string; a backslash in a string begins an escape.
  if (pos_ >= span_end_ && json_[pos_] == '"') {
    in_string_ = !in_string_;
    if (in_string_) {
      text_begin_ = pos_ + 1;
      escaped_ = false;
    }
  } else if (pos_ >= span_end_ && in_string_ && json_[pos_] == '\\') {
    BeginEscape();
  }
  ++pos_;
  Settle();
}

void ReaderInput::TakePlainText() {
  if (!in_string_ || pos_ < span_end_) return;
  const std::size_t end = PlainTextEnd(json_, pos_);
  if (!TextInAnswer()) unescaped_.append(json_.substr(pos_, end - pos_));
  pos_ = end;
  Settle();
}

void ReaderInput::Settle() {
  if (pos_ == json_.size()) {
    current_ = '\0';
    return;
  }
  current_ = json_[pos_];
  if (pos_ >= span_end_ && !in_string_ && (current_ == '-' || IsDigit(json_, pos_))) {
    BeginNumber();
  }
  if (pos_ < span_end_) {
    const std::size_t offset = pos_ - span_begin_;
    if (span_ == Span::kNumber) current_ = offset == 0 ? '0' : ' ';
    if (span_ == Span::kLoneSurrogate && offset >= 2) current_ = "fffd"[offset - 2];
  }
}

// Taken once all before it is put, so that the text up to it can be written apart.
void ReaderInput::BeginEscape() {
  if (!escaped_) {
    escaped_ = true;
    unescaped_.assign(json_.substr(text_begin_, pos_ - text_begin_));
  }
  const auto is_high = [](int unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  const int unit = EscapedUnit(json_, pos_);
  if (is_high(unit) && is_low(EscapedUnit(json_, pos_ + 6))) {
    BeginSpan(Span::kAsIs, 12);
  } else if (is_high(unit) || is_low(unit)) {
    BeginSpan(Span::kLoneSurrogate, 6);
  } else {
    BeginSpan(Span::kAsIs, 2);  // the escaped character cannot end the string
  }
}

void ReaderInput::BeginNumber() {
  const NumberScan scan = ScanNumber(json_, pos_);
  number_ = json_.substr(pos_, scan.end - pos_);
  // RapidJSON must meet a faulty number as it stands, the character at fault included.
  BeginSpan(scan.complete ? Span::kNumber : Span::kAsIs, number_.size() + (scan.complete ? 0 : 1));
}

void ReaderInput::BeginSpan(Span span, std::size_t length) {
  span_ = span;
  span_begin_ = pos_;
  span_end_ = pos_ + length;
}

}  // namespace quorvant
