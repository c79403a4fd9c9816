#pragma once

// Per-code-point Unicode data, generated into unicode_tables.cc by
// tools/unicode/generate_tables.js.

#include <cstdint>
#include <span>

namespace quorvant {

enum class WidthClass : std::uint8_t { kZero, kNarrow, kWide, kAmbiguous };

// Every code point has one byte of properties in a two-level table: the index names, for each
// block of 256 code points, which of the distinct blocks holds its bytes.
inline constexpr int kPropertyBlockShift = 8;
inline constexpr char32_t kCodePointLimit = 0x110000;

extern const std::uint8_t kPropertyBlockIndex[kCodePointLimit >> kPropertyBlockShift];
extern const std::uint8_t kPropertyBlocks[];

// The bits of a property byte.
inline constexpr std::uint8_t kWidthClassMask = 0x03;
inline constexpr int kLetterClassShift = 2;  // two bits: LetterClass
inline constexpr std::uint8_t kWhiteSpaceBit = 0x10;
inline constexpr std::uint8_t kPrintableBit = 0x20;

// code_point must be below kCodePointLimit.
inline std::uint8_t PropertiesOf(char32_t code_point) {
  constexpr char32_t kOffsetMask = (1 << kPropertyBlockShift) - 1;
  const unsigned block = kPropertyBlockIndex[code_point >> kPropertyBlockShift];
  return kPropertyBlocks[block << kPropertyBlockShift | (code_point & kOffsetMask)];
}

inline WidthClass WidthClassOf(char32_t code_point) {
  return static_cast<WidthClass>(PropertiesOf(code_point) & kWidthClassMask);
}

struct CaseMapping {
  char32_t from;
  char32_t to;
};

// The simple upper-case mappings, sorted by from.
extern const std::span<const CaseMapping> kUpperCaseMappings;

}  // namespace quorvant
