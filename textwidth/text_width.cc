#include "textwidth/text_width.h"

#include <cstdint>
#include <cstring>
#include <system_error>

#include "textwidth/escape_sequence.h"
#include "textwidth/unicode_tables.h"
#include "textwidth/utf8.h"

namespace quorvant {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// Written by InitTextWidth before anything is measured, only read afterwards.
WidthMode width_mode;
Environment tab_stop_environment;

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

bool AllPrintableAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = kOnes * 0x80;
  // Once every byte is known to be ASCII, the high bit of a byte is set in below_space exactly
  // when it is under 0x20, and in delete_byte exactly when it is 0x7F.
  const std::uint64_t below_space = (word - kOnes * 0x20) & ~word;
  const std::uint64_t delete_byte = word + kOnes;
  return ((word | below_space | delete_byte) & kHighBits) == 0;
}

// The number of printable ASCII bytes from text[pos] on, each one column wide.
std::size_t PrintableAsciiRun(std::string_view text, std::size_t pos) {
  const std::size_t start = pos;
  for (std::uint64_t word; pos + sizeof word <= text.size(); pos += sizeof word) {
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (!AllPrintableAscii(word)) break;
  }
  while (pos < text.size() && IsPrintableAscii(text[pos])) ++pos;
  return pos - start;
}

// Surrogates need no rule: DecodeUtf8 never yields them.
int CodePointWidth(char32_t code_point, const WidthMode& mode) {
  if (code_point == '\t') return TabStopWidth();
  if (code_point < 0x80) return IsPrintableAscii(code_point) ? 1 : 0;
  if (mode.narrowBoxDrawing && code_point >= 0x2500 && code_point <= 0x257F) return 1;
  switch (WidthClassOf(code_point)) {
    case WidthClass::kZero:
      return 0;
    case WidthClass::kNarrow:
      return 1;
    case WidthClass::kWide:
      return 2;
    case WidthClass::kAmbiguous:
      return mode.ambiguousWide ? 2 : 1;
  }
  return 1;
}

int SumCodePointWidths(std::string_view text) {
  const WidthMode& mode = width_mode;
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t ascii_run = PrintableAsciiRun(text, pos);
    width += ascii_run;
    pos += ascii_run;
    if (pos == text.size()) break;
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    width += CodePointWidth(decoded.code_point, mode);
    pos += decoded.length;
  }
  return static_cast<int>(width);
}

// text without its CSI and OSC sequences, removed left to right. Removing them before
// decoding lets the bytes on both sides of a sequence join into one character.
std::string WithoutEscapeSequences(std::string_view text) {
  std::string rest;
  rest.reserve(text.size());
  for (std::size_t pos = 0;;) {
    const std::size_t escape = text.find(kEscape, pos);
    if (escape == std::string_view::npos) {
      rest.append(text.substr(pos));
      return rest;
    }
    const std::size_t sequence_length = EscapeSequenceLength(text, escape);
    // An ESC that starts no sequence stays as a character of its own.
    rest.append(text.substr(pos, escape - pos + (sequence_length == 0 ? 1 : 0)));
    pos = escape + (sequence_length == 0 ? 1 : sequence_length);
  }
}

void AppendResetUnlessPresent(std::string& text) {
  if (!text.ends_with(kReset)) text.append(kReset);
}

// The beginning of a text wider than limit. An ESC that starts no complete CSI or OSC sequence
// counts as the zero-width character that TextWidth sees, and the characters after it count as
// text. But an escape sequence that the cut leaves unfinished at the end of the result is
// dropped: kept, it would swallow what the table prints after the cell.
std::string CutLongText(std::string_view text, int limit) {
  const WidthMode& mode = width_mode;
  std::string result;
  std::size_t sequences_end = 0;  // in result
  int width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      if (const std::size_t length = EscapeSequenceLength(text, pos); length != 0) {
        result.append(text.substr(pos, length));
        sequences_end = result.size();
        pos += length;
        continue;
      }
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    width += CodePointWidth(decoded.code_point, mode);
    if (width > limit) break;
    result.append(text.substr(pos, decoded.length));
    pos += decoded.length;
  }
  for (std::size_t escape; (escape = result.rfind(kEscape)) != std::string::npos &&
                           escape >= sequences_end &&
                           IsUnfinishedSequence(std::string_view(result).substr(escape));) {
    result.resize(escape);
  }
  if (sequences_end != 0) AppendResetUnlessPresent(result);
  return result;
}

}  // namespace

void InitTextWidth(const Environment& env) {
  width_mode = DecideWidthMode(env);
  tab_stop_environment = env;
}

const WidthMode& CurrentWidthMode() { return width_mode; }

int TextWidth(std::string_view text) {
  if (text.size() == 1) return text[0] == '\t' ? TabStopWidth() : 1;
  if (text.find(kEscape) == std::string_view::npos) return SumCodePointWidths(text);
  return SumCodePointWidths(WithoutEscapeSequences(text));
}

int TabStopWidth() {
  static const int width = [] {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    return DetectTabStopWidth(tab_stop_environment, error ? std::filesystem::path() : cwd);
  }();
  return width;
}

std::string CutToWidth(std::string_view text, int limit) {
  if (limit <= 0) return {};
  const int width = TextWidth(text);
  if (width == 0) return std::string(text);
  if (width > limit) return CutLongText(text, limit);
  std::string result(text);
  if (text.find(kEscape) != std::string_view::npos) AppendResetUnlessPresent(result);
  return result;
}

}  // namespace quorvant
