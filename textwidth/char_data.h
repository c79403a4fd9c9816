#pragma once

namespace quorvant {

// Unicode character data used by label formatting (current Unicode version).
enum class LetterClass { kLower, kUpper, kDigit, kOther };  // Ll, Lu, Nd, anything else

LetterClass LetterClassOf(char32_t code_point);
bool IsWhiteSpace(char32_t code_point);  // the White_Space property
char32_t SimpleUpperCase(char32_t code_point);  // the code point itself when it has no mapping

// Shown as itself when a text is quoted: letters, marks, numbers, punctuation, symbols and the
// ASCII space (general categories other than Cc, Cf, Cs, Co, Cn, Zl, Zp, and Zs but U+0020).
bool IsPrintable(char32_t code_point);

}  // namespace quorvant
