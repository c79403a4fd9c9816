#include "text/quoted_text.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(QuotedTextTest, EscapesWhatIsNotPrintable) {
  const struct {
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"a b", R"("a b")"},
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"人民币 ©é\u0301", "\"人民币 ©é\u0301\""},  // letters, symbols and a combining mark
      {"\u00a0\u0085\u00ad\u2028\ufeff", R"("\u00a0\u0085\u00ad\u2028\ufeff")"},
      {"\U000E0001\U0010FFFF", R"("\U000e0001\U0010ffff")"},
      {"\U0001F600", "\"\U0001F600\""},
      {"a\xff"
       "b\xc3",
       R"("a\xffb\xc3")"},                    // stray bytes, a cut-off sequence
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // an encoded surrogate: three invalid bytes
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},   // U+FFFD itself is printable
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedText(c.text), c.quoted) << c.quoted;
  }
}

}  // namespace
}  // namespace quorvant
