/*
 * Runs each sample through AppendTerminalSafeText and checks both the bytes it appends and the
 * size that TerminalSafeSize gives for them beforehand.
 */
#include "text/terminal_safe_text.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

using namespace std::string_view_literals;

TEST(TerminalSafeTextTest, KeepsColourAndDisarmsEveryOtherControl) {
  const struct {
    std::string_view text;
    std::string_view safe;
  } cases[] = {
      {"美元 710.52\t±\nUSD", "美元 710.52\t±\nUSD"},
      {"\x1b[31mred\x1b[0m \x1b[38:5:196m\x1b[m", "\x1b[31mred\x1b[0m \x1b[38:5:196m\x1b[m"},
      {"\x1b[2J\x1b[H", "�[2J�[H"},
      {"\x1b]0;title\x07", "�]0;title�"},
      {"\x1b]52;c;aGk=\x07", "�]52;c;aGk=�"},
      {"\x1b[31", "�[31"},  // cut short of its "m"
      {"\x1b[?25lm", "�[?25lm"},
      {"\r\b\bX\x00\x0b\x1f\x7f"sv, "���X����"},
      {"\u009b31m\u0080\u00a0", "�31m�\u00a0"},
      {"\u202eevil\u202a\u2066\u2069\u061c\u200e\u200f\u200d", "�evil������\u200d"},
      {"\xff\xc2 invalid bytes stay", "\xff\xc2 invalid bytes stay"},
  };
  for (const auto& c : cases) {
    std::pmr::string safe;
    AppendTerminalSafeText(safe, c.text);
    EXPECT_EQ(safe, c.safe) << c.text;
    // The size must follow the replacements: "\x1b[31" is four bytes, but its ESC becomes the
    // three bytes of U+FFFD, so both sides are six. A three-byte U+202E keeps its size.
    EXPECT_EQ(TerminalSafeSize(c.text), c.safe.size()) << c.text;
  }
}

}  // namespace
}  // namespace quorvant
