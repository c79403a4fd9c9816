/*
 * Checks UTF-8 decoding, encoding, repair and the printable ASCII scan against tables of byte
 * strings. The decoding tests, and the round trip through AppendUtf8, go through Decode, which
 * collects what DecodeUtf8 yields step by step. The repair and scan tests compare two functions
 * per row, so that a size or a yes-or-no answer cannot drift from the function it belongs to.
 */
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvant {
namespace {

std::vector<char32_t> Decode(std::string_view text) {
  std::vector<char32_t> code_points;
  // Ends because decoded.length is at least 1, even for an invalid byte.
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    code_points.push_back(decoded.code_point);
    pos += decoded.length;
  }
  return code_points;
}

TEST(Utf8Test, DecodesValidSequencesOfEveryLength) {
  EXPECT_EQ(Decode("a\xC2\xB1\xE5\xB8\x81\xF0\x9F\x98\x80"),
            (std::vector<char32_t>{U'a', 0xB1, 0x5E01, 0x1F600}));
}

TEST(Utf8Test, EachInvalidByteBecomesOneReplacementCharacter) {
  struct Case {
    std::string_view text;
    std::vector<char32_t> expected;
  };
  const Case cases[] = {
      {"\xFF\x41", {0xFFFD, U'A'}},                            // never a lead byte
      {"\x80", {0xFFFD}},                                      // stray continuation
      {"\xE5\xB8", {0xFFFD, 0xFFFD}},                          // truncated
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},                          // overlong
      {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},              // overlong three-byte form
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},              // encoded surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // beyond U+10FFFF
  };
  // Only one byte is given up at a time: E0 80 AF would decode to 0x2F, below the 0x800 a
  // three-byte form needs, so E0 yields U+FFFD, and then 80 and AF do as stray continuations.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.text), c.expected) << c.text;
}

TEST(Utf8Test, ValidUtf8ReplacesOnlyInvalidBytesAndIsSizedBeforehand) {
  struct Case {
    std::string_view text;
    std::string_view valid;
  };
  const Case cases[] = {
      {"ok\xFF\xE5\xB8\x81", "ok\xEF\xBF\xBD\xE5\xB8\x81"},
      {"\xFF\xFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"USD\xC2", "USD\xEF\xBF\xBD"},
      {"\xE5\xB8\x81", "\xE5\xB8\x81"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The "<" already there must survive, as AppendValidUtf8 adds to out and does not overwrite
    // it.
    std::string out = "<";
    AppendValidUtf8(out, c.text);
    EXPECT_EQ(out, "<" + std::string(c.valid)) << c.text;
    EXPECT_EQ(ValidUtf8Size(c.text), c.valid.size()) << c.text;
  }
  EXPECT_TRUE(IsValidUtf8("\xE5\xB8\x81 USD"));
  EXPECT_FALSE(IsValidUtf8("USD\xC2"));
}

// Word by word, the last bytes in words that overlap: each run stops at the first byte outside
// 0x20 to 0x7E.
TEST(Utf8Test, PrintableAsciiRunStopsAtAnyOtherByte) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;
    std::size_t pos;
    std::size_t run;
  } cases[] = {
      {"", 0, 0},
      {"712.85", 0, 6},
      {"1234567", 0, 7},
      {"12345\x7f", 0, 5},
      {"ab\x80", 0, 2},
      {"2024-05-17 10:30:01 ~", 0, 21},
      {"2024-05-17\t10:30:01", 0, 10},
      {"2024-05-\x7f", 0, 8},
      {"abc\x1f", 0, 3},
      {"abcdefgh \0"sv, 0, 9},
      {"abcdefgh\xc3\xa9", 0, 8},
      {"\xe7\xbe\x8e abc", 3, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintableAsciiRun(c.text, c.pos), c.run) << c.text;
    // IsPrintableAscii has no start position, so a row that begins at 3, past a Chinese character,
    // expects false although its run reaches the end.
    EXPECT_EQ(IsPrintableAscii(c.text), c.pos == 0 && c.run == c.text.size()) << c.text;
  }
}

TEST(Utf8Test, AppendRoundTripsAndReplacesSurrogates) {
  std::string out;
  // One code point for each encoded length, 0x7FF and 0xFFFF being the last that fit two and three
  // bytes. They share one string, so a wrong length would also upset the decoding of what follows.
  for (char32_t cp : {char32_t{0x41}, char32_t{0x7FF}, char32_t{0xFFFF}, char32_t{0x10FFFF}}) {
    AppendUtf8(out, cp);
  }
  EXPECT_EQ(Decode(out), (std::vector<char32_t>{0x41, 0x7FF, 0xFFFF, 0x10FFFF}));
  out.clear();
  AppendUtf8(out, 0xD800);
  EXPECT_EQ(out, "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quorvant
