/*
 * Runs every row of one table through the four lookups of char_data, so each code point is checked
 * for letter class, white space, upper case and printability together.
 */
#include "text/char_data.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(CharDataTest, KnownCodePoints) {
  struct Case {
    char32_t code_point;
    LetterClass letter_class;
    bool white_space;
    char32_t upper_case;
    bool printable;
  };
  // The rows sit at edges: U+00FF has its capital outside Latin-1, at U+0178, and U+1E922 lies
  // beyond the 16-bit range. 0x110000 is one past the last code point, so it must come back as
  // kOther, neither white space nor printable, and as its own upper case.
  const Case cases[] = {
      {U'a', LetterClass::kLower, false, U'A', true},
      {U'A', LetterClass::kUpper, false, U'A', true},
      {U'7', LetterClass::kDigit, false, U'7', true},
      {U' ', LetterClass::kOther, true, U' ', true},
      {U'\t', LetterClass::kOther, true, U'\t', false},
      {U'_', LetterClass::kOther, false, U'_', true},
      {0x00E9, LetterClass::kLower, false, 0x00C9, true},
      {0x00FF, LetterClass::kLower, false, 0x0178, true},
      {0x00DF, LetterClass::kLower, false, 0x00DF, true},  // no simple mapping
      {0x0660, LetterClass::kDigit, false, 0x0660, true},
      {0x3000, LetterClass::kOther, true, 0x3000, false},
      {0x4E00, LetterClass::kOther, false, 0x4E00, true},
      {0x00A0, LetterClass::kOther, true, 0x00A0, false},
      {0x0085, LetterClass::kOther, true, 0x0085, false},
      {0x200B, LetterClass::kOther, false, 0x200B, false},  // Cf
      {0x2028, LetterClass::kOther, true, 0x2028, false},
      {0xE000, LetterClass::kOther, false, 0xE000, false},
      {0x0378, LetterClass::kOther, false, 0x0378, false},  // unassigned
      {0x0301, LetterClass::kOther, false, 0x0301, true},
      {0x1E922, LetterClass::kLower, false, 0x1E900, true},
      {0x10FFFF, LetterClass::kOther, false, 0x10FFFF, false},
      {0x110000, LetterClass::kOther, false, 0x110000, false},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a failure. The cast is needed
    // because C++20 deletes the output of char32_t to a narrow stream; the hexadecimal value names
    // the failing row.
    EXPECT_EQ(LetterClassOf(c.code_point), c.letter_class)
        << std::hex << static_cast<unsigned>(c.code_point);
    EXPECT_EQ(IsWhiteSpace(c.code_point), c.white_space)
        << std::hex << static_cast<unsigned>(c.code_point);
    EXPECT_EQ(SimpleUpperCase(c.code_point), c.upper_case)
        << std::hex << static_cast<unsigned>(c.code_point);
    EXPECT_EQ(IsPrintable(c.code_point), c.printable)
        << std::hex << static_cast<unsigned>(c.code_point);
  }
}

}  // namespace
}  // namespace quorvant
