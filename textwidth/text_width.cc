#include "textwidth/text_width.h"

#include <new>
#include <system_error>

#include "text/unicode_tables.h"
#include "text/utf8.h"
#include "textwidth/escape_sequence.h"

namespace quorvant {
namespace {

// Written by InitTextWidth before anything is measured, only read afterwards.
WidthMode width_mode;
Environment tab_stop_environment;

int AsciiWidth(unsigned char byte) {
  if (byte == '\t') return TabStopWidth();
  return IsPrintableAsciiByte(static_cast<char>(byte)) ? 1 : 0;
}

// The width of one code point under a measuring mode. Surrogates need no rule: DecodeUtf8
// never yields them.
class CodePointMeasure {
 public:
  explicit CodePointMeasure(const WidthMode& mode)
      : narrow_box_drawing_(mode.narrowBoxDrawing),
        class_widths_((mode.ambiguousWide ? 2u : 1u) << 6 | 0b10'01'00) {}

  int operator()(char32_t code_point) const {
    if (code_point < 0x80) return AsciiWidth(code_point);
    if (narrow_box_drawing_ && code_point >= 0x2500 && code_point <= 0x257F) return 1;
    return static_cast<int>(class_widths_ >> 2 * static_cast<int>(WidthClassOf(code_point)) & 0b11);
  }

 private:
  bool narrow_box_drawing_;
  unsigned class_widths_;  // two bits for each WidthClass, kZero lowest
};

int SumCodePointWidths(std::string_view text) {
  const CodePointMeasure measure(width_mode);
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte >= 0x80) {
      const DecodedCodePoint decoded = DecodeUtf8(text, pos);
      width += measure(decoded.code_point);
      pos += decoded.length;
    } else if (const std::size_t ascii_run = PrintableAsciiRun(text, pos); ascii_run != 0) {
      width += ascii_run;
      pos += ascii_run;
    } else {
      width += AsciiWidth(byte);
      ++pos;
    }
  }
  return static_cast<int>(width);
}

// Copies text without its CSI and OSC sequences, removed left to right, to out, which has room
// for text.size() bytes, and returns the length copied. An ESC that starts no sequence stays.
std::size_t CopyWithoutEscapeSequences(std::string_view text, char* out) {
  EscapeSequenceFinder sequences(text);
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      if (const std::size_t sequence_length = sequences.LengthAt(pos)) {
        pos += sequence_length;
        continue;
      }
    }
    out[length++] = text[pos++];
  }
  return length;
}

// The sequences are removed before decoding, so that the bytes on both sides of one can join
// into one character. Table cells are short and fit a buffer on the stack.
int SumWidthsWithoutEscapeSequences(std::string_view text) {
  constexpr std::size_t kStackBufferSize = 256;
  if (text.size() <= kStackBufferSize) {
    char buffer[kStackBufferSize];
    return SumCodePointWidths({buffer, CopyWithoutEscapeSequences(text, buffer)});
  }
  std::string buffer(text.size(), '\0');
  return SumCodePointWidths({buffer.data(), CopyWithoutEscapeSequences(text, buffer.data())});
}

void AppendResetUnlessPresent(std::string& text) {
  if (!text.ends_with(kResetAttributes)) text.append(kResetAttributes);
}

// The beginning of a text wider than limit. An ESC that starts no complete CSI or OSC sequence
// counts as the zero-width character that TextWidth sees, and the characters after it count as
// text. But an escape sequence that the cut leaves unfinished at the end of the result is
// dropped: kept, it would swallow what the table prints after the cell.
std::string CutLongText(std::string_view text, int limit) {
  const CodePointMeasure measure(width_mode);
  EscapeSequenceFinder sequences(text);
  std::string result;
  std::size_t sequences_end = 0;  // in result
  int width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == kEscape) {
      if (const std::size_t length = sequences.LengthAt(pos); length != 0) {
        result.append(text.substr(pos, length));
        sequences_end = result.size();
        pos += length;
        continue;
      }
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    width += measure(decoded.code_point);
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

int TextWidth(std::string_view text) {
  if (text.size() == 1) return text[0] == '\t' ? TabStopWidth() : 1;
  if (IsPrintableAscii(text)) return static_cast<int>(text.size());
  if (text.find(kEscape) == std::string_view::npos) return SumCodePointWidths(text);
  return SumWidthsWithoutEscapeSequences(text);
}

int TabStopWidth() {
  static const int width = [] {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    // Without memory the directory is unknown, not missing: its .editorconfig may set the width.
    if (error == std::errc::not_enough_memory) throw std::bad_alloc();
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
