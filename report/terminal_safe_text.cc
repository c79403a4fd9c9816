/*
 * Copies text piece by piece, passing SGR sequences whole and putting the replacement character in
 * place of bidi formatting and of control characters other than tab and newline.
 */
#include "report/terminal_safe_text.h"

#include "textwidth/char_data.h"
#include "textwidth/utf8.h"

namespace quorvant {
namespace {

constexpr char kEscape = '\x1b';

// The length of the SGR sequence at the start of text, or 0 when it does not start with one.
std::size_t SgrLength(std::string_view text) {
  if (text.size() < 3 || text[0] != kEscape || text[1] != '[') return 0;
  const std::size_t end = text.find_first_not_of("0123456789;:", 2);
  // For ESC[1;31m the first other byte is the m at 6, so the length is 7; a sequence cut off or
  // ending in another letter gives 0.
  return end != std::string_view::npos && text[end] == 'm' ? end + 1 : 0;
}

bool IsUnsafe(char32_t code_point) {
  return (IsControlCharacter(code_point) && code_point != '\t' && code_point != '\n') ||
         IsBidiFormatting(code_point);
}

}  // namespace

std::string TerminalSafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // This comes before decoding, which would treat the escape as a character to replace.
    if (const std::size_t sgr = SgrLength(text.substr(pos))) {
      out.append(text, pos, sgr);
      pos += sgr;
      continue;
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    // Invalid bytes are copied unchanged.
    if (!IsInvalidByte(decoded) && IsUnsafe(decoded.code_point)) {
      AppendUtf8(out, kReplacementCharacter);
    } else {
      out.append(text, pos, decoded.length);
    }
    pos += decoded.length;
  }
  return out;
}

}  // namespace quorvant
