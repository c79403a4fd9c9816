/*
 * Answers questions about single code points from the Unicode tables: property bits for class,
 * white space and printability, a search for upper case.
 */
#include "text/char_data.h"

#include <algorithm>

#include "text/unicode_tables.h"

namespace quorvant {

LetterClass LetterClassOf(char32_t code_point) {
  if (code_point >= kCodePointLimit) return LetterClass::kOther;
  // The two bits are cast straight to the enum, so the order of LetterClass must match the
  // table's.
  return static_cast<LetterClass>(PropertiesOf(code_point) >> kLetterClassShift & 0x03);
}

bool IsWhiteSpace(char32_t code_point) {
  return code_point < kCodePointLimit && (PropertiesOf(code_point) & kWhiteSpaceBit) != 0;
}

char32_t SimpleUpperCase(char32_t code_point) {
  // Needs the mappings sorted by from; the search may stop at a larger entry, hence the equality
  // test.
  const auto found =
      std::ranges::lower_bound(kUpperCaseMappings, code_point, {}, &CaseMapping::from);
  return found != kUpperCaseMappings.end() && found->from == code_point ? found->to : code_point;
}

bool IsPrintable(char32_t code_point) {
  return code_point < kCodePointLimit && (PropertiesOf(code_point) & kPrintableBit) != 0;
}

}  // namespace quorvant
