#pragma once

namespace quorvant {

// Unicode character data used by label formatting (current Unicode version).
enum class LetterClass { kLower, kUpper, kDigit, kOther };  // Ll, Lu, Nd, anything else

LetterClass LetterClassOf(char32_t code_point);
bool IsWhiteSpace(char32_t code_point);         // the White_Space property
char32_t SimpleUpperCase(char32_t code_point);  // the code point itself when it has no mapping

// Shown as itself when a text is quoted: letters, marks, numbers, punctuation, symbols and the
// ASCII space (general categories other than Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs but U+0020).
bool IsPrintable(char32_t code_point);

// The controls that a terminal acts on instead of showing: C0 (U+0000..U+001F), DEL and C1
// (U+0080..U+009F).
constexpr bool IsControlCharacter(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

// The bidirectional formatting characters, which reorder what a terminal shows after them.
constexpr bool IsBidiFormatting(char32_t code_point) {
  return code_point == 0x061C || code_point == 0x200E || code_point == 0x200F ||
         (code_point >= 0x202A && code_point <= 0x202E) ||
         (code_point >= 0x2066 && code_point <= 0x2069);
}

}  // namespace quorvant
