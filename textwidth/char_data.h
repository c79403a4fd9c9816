#pragma once

namespace quorvant {

// Unicode character data used by label formatting (current Unicode version).
enum class LetterClass { kLower, kUpper, kDigit, kOther };  // Ll, Lu, Nd, anything else

LetterClass LetterClassOf(char32_t code_point);
bool IsWhiteSpace(char32_t code_point);  // the White_Space property
char32_t SimpleUpperCase(char32_t code_point);  // the code point itself when it has no mapping

}  // namespace quorvant
