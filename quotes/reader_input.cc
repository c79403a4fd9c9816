#include "quotes/reader_input.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace quorvant {
namespace {

bool IsDigit(std::string_view text, std::size_t pos) {
  return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
}

// The UTF-16 unit of the escape \uXXXX at pos, or -1 when there is none.
int EscapedUnit(std::string_view text, std::size_t pos) {
  if (pos + 6 > text.size() || text[pos] != '\\' || text[pos + 1] != 'u') return -1;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data() + pos + 2, text.data() + pos + 6, value, 16);
  return ec == std::errc() && end == text.data() + pos + 6 ? static_cast<int>(value) : -1;
}

bool IsHighSurrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Eight bytes at a time, each tested on its own, with no carry from one into the next: the high
// bit of each byte of the masks is set where that byte ends the plain text (a quote, a backslash
// or a control character), or is not printable ASCII.
constexpr std::uint64_t kEach = 0x0101010101010101;
constexpr std::uint64_t kLow7 = 0x7F * kEach;
constexpr std::uint64_t kHigh = 0x80 * kEach;
std::uint64_t Equals(std::uint64_t word, char c) {
  const std::uint64_t differ = word ^ (static_cast<unsigned char>(c) * kEach);
  return ~(((differ & kLow7) + kLow7) | differ) & kHigh;
}
std::uint64_t Below(std::uint64_t word, unsigned char bound) {
  return ~(((word & kLow7) + (0x80 - bound) * kEach) | word) & kHigh;
}
std::uint64_t EndsPlainText(std::uint64_t word) {
  return Equals(word, '"') | Equals(word, '\\') | Below(word, 0x20);
}
std::uint64_t NonPrintable(std::uint64_t word) { return ~Below(word, 0x7F) & kHigh; }

// The eight bytes at text, the first the lowest on any machine.
std::uint64_t WordAt(const char* text) {
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

ReaderInput::ReaderInput(std::string_view json, std::pmr::memory_resource* memory)
    : json_(json), unescaped_(memory) {
  Load();
}

// Taken once all before it is put, so that the text up to it can be written apart.
void ReaderInput::BeginEscape() {
  if (!escaped_) {
    escaped_ = true;
    unescaped_.assign(json_.substr(text_begin_, pos_ - text_begin_));
  }
  const int unit = EscapedUnit(json_, pos_);
  if (IsHighSurrogate(unit) && IsLowSurrogate(EscapedUnit(json_, pos_ + 6))) {
    escape_end_ = pos_ + 12;
  } else {
    escape_end_ = pos_ + 2;  // the escaped character cannot end the string
    if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) stand_in_end_ = pos_ + 6;
  }
}

void ReaderInput::TakePlainText() {
  std::size_t end = pos_;
  std::uint64_t non_printable = 0;
  for (; end + 8 <= json_.size();) {
    const std::uint64_t word = WordAt(json_.data() + end);
    const std::uint64_t stops = EndsPlainText(word);
    if (stops == 0) {
      non_printable |= NonPrintable(word);
      end += 8;
      continue;
    }
    // The bytes before the first that ends it.
    const std::uint64_t before = (stops & -stops) - 1;
    non_printable |= NonPrintable(word) & before;
    end += static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    return Took(end, non_printable == 0);
  }
  for (; end < json_.size(); ++end) {
    const auto byte = static_cast<unsigned char>(json_[end]);
    if (byte == '"' || byte == '\\' || byte < 0x20) break;
    non_printable |= byte >= 0x7F;
  }
  Took(end, non_printable == 0);
}

rapidjson::ParseErrorCode ReaderInput::TakeNumber() {
  const std::size_t start = pos_;
  const auto digits = [this] {
    if (!IsDigit(json_, pos_)) return false;
    while (IsDigit(json_, pos_)) ++pos_;
    return true;
  };
  rapidjson::ParseErrorCode fault = rapidjson::kParseErrorNone;
  if (pos_ < json_.size() && json_[pos_] == '-') ++pos_;
  if (IsDigit(json_, pos_) && json_[pos_] == '0') {
    ++pos_;
  } else if (!digits()) {
    fault = rapidjson::kParseErrorValueInvalid;
  }
  if (!fault && pos_ < json_.size() && json_[pos_] == '.' && (++pos_, !digits())) {
    fault = rapidjson::kParseErrorNumberMissFraction;
  }
  if (!fault && pos_ < json_.size() && (json_[pos_] == 'e' || json_[pos_] == 'E')) {
    if (++pos_ < json_.size() && (json_[pos_] == '+' || json_[pos_] == '-')) ++pos_;
    if (!digits()) fault = rapidjson::kParseErrorNumberMissExponent;
  }
  number_ = json_.substr(start, pos_ - start);
  Load();
  return fault;
}

}  // namespace quorvant
