#include "textwidth/text_width.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "text/utf8.h"

namespace quorvant {
namespace {

// A fixed tab stop width keeps the results independent of the machine's environment.
const Environment kPlainTerminal = {{"TABWIDTH", "8"}};
const Environment kEastAsianOldTerminal = {
    {"TABWIDTH", "8"}, {"CELLWIDTH_EASTASIAN", "on"}, {"TERM", "vt220"}};
const Environment kEastAsianModernTerminal = {
    {"TABWIDTH", "8"}, {"CELLWIDTH_EASTASIAN", "on"}, {"TERM", "xterm-256color"}};

std::string Utf8(const std::u32string& code_points) {
  std::string text;
  for (char32_t code_point : code_points) AppendUtf8(text, code_point);
  return text;
}

class TextWidthTest : public testing::Test {
 protected:
  void SetUp() override { InitTextWidth(kPlainTerminal); }
};

TEST_F(TextWidthTest, MeasuresTheExamples) {
  struct Case {
    std::string text;
    int width;
  };
  const Case cases[] = {
      {"币种", 4},
      {"缩写", 4},
      {"现汇买入价", 10},
      {"现钞卖出价", 10},
      {"发布时间", 8},
      {"USD", 3},
      {"7.1234", 6},
      {"2025-11-04 10:30:00", 19},
      {"\x1b[31mUSD\x1b[0m", 3},
      {"\u00B10.5", 4},
      {"\t", 8},
      {"\x1b", 1},
      {"\x1b(B", 2},
      {"e\u0301", 1},
      {"\U0001F600", 2},
      {"\U0001F44D\U0001F3FD", 4},
      {"\U0001F1E8\U0001F1F3", 4},
      {"\u263A\uFE0F", 1},
      {"\xFF\x41", 2},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

TEST_F(TextWidthTest, OneByteMeasuresOneButControlsInsideLongerTextsMeasureZero) {
  for (std::string byte : {"\n", "\x01", "\x7f", "\x80", "\xff"}) EXPECT_EQ(TextWidth(byte), 1);
  EXPECT_EQ(TextWidth("\n\n"), 0);
  EXPECT_EQ(TextWidth("a\x01\x7f"), 1);
  EXPECT_EQ(TextWidth("a\tb"), 10);  // no alignment to tab stops
}

TEST_F(TextWidthTest, LongAsciiRunsStopAtControlsAndNonAscii) {
  EXPECT_EQ(TextWidth("abcdefgh\x01ijklmnop"), 16);
  EXPECT_EQ(TextWidth("abcdefg\x7fhijklmnop"), 16);
  EXPECT_EQ(TextWidth("abcdefg币ijklmnop"), 17);
  EXPECT_EQ(TextWidth(std::string(1000, 'x')), 1000);
}

TEST_F(TextWidthTest, RemovesCsiAndOscSequencesOnly) {
  struct Case {
    std::string text;
    int width;
  };
  const Case cases[] = {
      {"\x1b[1;38;5;196mab\x1b[m", 2},
      {"\x1b]8;;http://x\x07link\x1b]8;;\x07", 4},  // OSC ended by BEL
      {"\x1b]0;title\x1b\\ab", 2},                  // OSC ended by ESC backslash
      {"\x1b]0;title", 8},                          // no terminator: "]0;title" counts
      {"\x1b]0;ti\ntle\x07", 8},                    // a line feed ends the search
      {"\x1b[31", 3},                               // CSI without final byte
      {"\x1b[\x01m", 2},                            // not a CSI: "[" and "m" count
      {"a\x1b", 1},                                 // ESC counts 0
      {"\xE5\xB8\x1b[0m\x81", 2},                   // bytes around a sequence join
  };
  for (const Case& c : cases) EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
}

// A text from outside may hold any number of OSC starts without a terminator: each must not send
// the search to the end of the text again.
TEST_F(TextWidthTest, UnterminatedOscStartsAreReadOnce) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "\x1b]";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TextWidth(text), 100'000);
  EXPECT_EQ(CutToWidth("ab" + text, 2), "ab");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(TextWidthTest, WidthClassBoundaries) {
  struct Case {
    char32_t code_point;
    int width;
  };
  const Case cases[] = {
      {0x00AD, 0},  {0x0085, 0},  {0x200B, 0}, {0x200D, 0},   {0x2028, 0},  {0xFEFF, 0},
      {0xFE0F, 0},  {0xE0100, 0}, {0xFFFE, 0}, {0xFFFF, 0},   {0xFDD0, 1},  {0x0897, 1},
      {0x1171E, 0}, {0x3029, 2},  {0x302A, 0}, {0x302D, 0},   {0x302E, 2},  {0x3099, 0},
      {0x309A, 0},  {0x16FE4, 0}, {0x1100, 2}, {0x115F, 2},   {0x1160, 1},  {0xD7B0, 1},
      {0x3000, 2},  {0xFF01, 2},  {0xFF61, 1}, {0x1F1E5, 1},  {0x1F1E6, 2}, {0x1F1FF, 2},
      {0x1F3FB, 2}, {0x2764, 1},  {0xFA6E, 2}, {0x2FFFD, 2},  {0x2FFFE, 1}, {0x3FFFD, 2},
      {0x3FFFE, 1}, {0x1FC00, 1}, {0xE000, 1}, {0x10FFFD, 1}, {0xFFFD, 1},  {0x2500, 1},
      {0x0300, 0},  {0x0378, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextWidth(Utf8({U'a', c.code_point})), 1 + c.width)
        << std::hex << static_cast<unsigned>(c.code_point);
  }
}

TEST_F(TextWidthTest, EastAsianModeWidensAmbiguousCodePoints) {
  InitTextWidth(kEastAsianOldTerminal);
  EXPECT_EQ(TextWidth("\u00B10.5"), 5);
  EXPECT_EQ(TextWidth("\uE000\uE000"), 4);
  EXPECT_EQ(TextWidth("\uFFFD\uFFFD"), 2);
  EXPECT_EQ(TextWidth("\xFF\xFE"), 2);
  EXPECT_EQ(TextWidth("\u2500\u2500"), 4);
  EXPECT_EQ(TextWidth("e\u0301"), 1);
  EXPECT_EQ(TextWidth("币种"), 4);
}

TEST_F(TextWidthTest, ModernTerminalKeepsBoxDrawingNarrowInEastAsianMode) {
  InitTextWidth(kEastAsianModernTerminal);
  EXPECT_EQ(TextWidth("\u2500\u257F"), 2);
  EXPECT_EQ(TextWidth("\u2580\u00B1"), 4);  // block elements and other ambiguous stay wide
}

TEST_F(TextWidthTest, CutToWidth) {
  struct Case {
    std::string text;
    int limit;
    std::string cut;
  };
  const Case cases[] = {
      {"abc", 0, ""},
      {"abc", -1, ""},
      {"\u0301\u200B", 1, "\u0301\u200B"},            // zero width: unchanged
      {"abc", 3, "abc"},                              // fits
      {"\x1b[31mab", 5, "\x1b[31mab\x1b[0m"},         // fits, reset appended
      {"\x1b[31mab\x1b[0m", 5, "\x1b[31mab\x1b[0m"},  // reset already there
      {"abcdef", 4, "abcd"},
      {"币种abc", 3, "币"},          // a wide character does not split
      {"e\u0301xyz", 1, "e\u0301"},  // marks after the last fit stay
      {"\x1b[31mabc\x1b[0mdef", 4, "\x1b[31mabc\x1b[0md\x1b[0m"},
      {"\x1b[1mab\x1b[22mcd", 2, "\x1b[1mab\x1b[22m\x1b[0m"},
      {"\x1b]8;;u\x07link\x1b]8;;\x07", 2, "\x1b]8;;u\x07li\x1b[0m"},
      {"ab\x1b(Bcd", 4, "ab\x1b(B"},  // ESC ( B counts as "(B"
      {"ab\x1b(Bcd", 3, "ab"},        // no unfinished sequence at the end:
      {"ab\x1b"
       "cd",
       2, "ab"},  // neither ESC (, nor a lone ESC,
      {"ab\x1b[12;\x01"
       "cd",
       4, "ab"},                      // nor a CSI,
      {"ab\x1b]0;titl\ne", 5, "ab"},  // nor an OSC
      {"\xFF\xFEz", 2, "\xFF\xFE"},   // invalid bytes kept as they are
  };
  for (const Case& c : cases) EXPECT_EQ(CutToWidth(c.text, c.limit), c.cut) << c.text;
}

TEST_F(TextWidthTest, CutCountsTabsAndAmbiguousByMode) {
  EXPECT_EQ(CutToWidth("a\tb", 8), "a");
  InitTextWidth(kEastAsianOldTerminal);
  EXPECT_EQ(CutToWidth("\u00B1\u00B1", 3), "\u00B1");
}

}  // namespace
}  // namespace quorvant
