/*
 * Checks the error line in its two makings, the one built in a string and the one built in a fixed
 * buffer, against exact texts. Fixed times go in as broken-down fields, so those expectations hang
 * neither on the clock nor on the zone of the machine. Where the time is the current one, a
 * pattern checks the form of the stamp alone.
 */
#include "frontend/error_line.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace quorvant {
namespace {

// tm counts years from 1900 and months from 0, which the formatter adds back: March 2026 is stored
// as 126 and 2. The weekday and day of the year stay 0, as the stamp reads neither.
std::tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

TEST(ErrorLineTest, StampsTheMessageAndEndsWithCarriageReturnLineFeed) {
  EXPECT_EQ(FormatErrorLine("Post \"https://h/p\": refused", LocalTime(2026, 3, 7, 9, 5, 1)),
            "2026/03/07 09:05:01 获取工商银行牌价错误：Post \"https://h/p\": refused\r\n");
  EXPECT_EQ(FormatErrorLine("a\nb", LocalTime(999, 12, 31, 23, 59, 59)),
            "0999/12/31 23:59:59 获取工商银行牌价错误：a\\nb\r\n");
}

TEST(ErrorLineTest, MakesAnyTextOneLineThatCannotSteerTheTerminal) {
  using namespace std::string_view_literals;
  // The text with \x00 needs its sv suffix: made from a plain literal, the view would end at the
  // NUL and lose the "!".
  const struct {
    std::string_view text;
    std::string_view line;
  } cases[] = {
      {R"(resp code is 1, body is {"code":1,"message":"x"})",
       R"(resp code is 1, body is {"code":1,"message":"x"})"},
      {"a\tb\nc\rd", R"(a\tb\nc\rd)"},
      {"\x1b[2J\x07\x7f\x00!"sv, R"(\x1b[2J\x07\x7f\x00!)"},
      {"\u009b31m \u202eevil\u2069 \u061c\u200e\u200f",
       R"(\u009b31m \u202eevil\u2069 \u061c\u200e\u200f)"},
      {"\xff\xc2 \xe2\x80", R"(\xff\xc2 \xe2\x80)"},
      {R"(back\slash \n 美元 ± \u00a0)", R"(back\slash \n 美元 ± \u00a0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(OneTerminalLine(c.text), c.line) << c.text;
}

TEST(ErrorLineTest, WritesOneLineWithTheLocalTimeNow) {
  MemoryStream err;
  WriteErrorLine(err, "x");
  WriteOutOfMemoryLine(err);
  const std::string stamp = R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d 获取工商银行牌价错误：)";
  EXPECT_TRUE(
      std::regex_match(err.text(), std::regex(stamp + R"(x\r\n)" + stamp + R"(out of memory\r\n)")))
      << err.text();
}

// A time after January 2038 must not wrap, also where the C library's time was 32 bits wide.
TEST(ErrorLineTest, StampsTimesAfter2038) {
  // In 32 signed bits this count would wrap to -2,054,356,096, a time in 1904.
  const auto first_of_2041 = static_cast<std::time_t>(2'240'611'200LL);
  std::tm utc{};
  ASSERT_NE(gmtime_r(&first_of_2041, &utc), nullptr);
  EXPECT_EQ(FormatErrorLine("x", utc), "2041/01/01 00:00:00 获取工商银行牌价错误：x\r\n");
}

// What a signal handler writes: the same line, its time computed without the C library.
TEST(ErrorLineTest, MakesTheSameLineInPlaceWithItsOwnCalendar) {
  // -1 is 1969-12-31 23:59:59: the day must be rounded down, to day -1 and second 86,399, since
  // rounding towards zero would give second -1 of 1970-01-01.
  const long long times[] = {0,
                             -1,
                             951'782'400,    // 2000-02-29
                             1'709'164'800,  // 2024-02-29
                             2'147'483'647,
                             2'240'611'200LL,  // 2038, 2041
                             4'107'542'399LL,  // 2100-02-28 23:59:59
                             4'107'542'400LL,
                             253'402'300'799LL};  // 2100-03-01, 9999-12-31
  for (const long long seconds : times) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    ASSERT_NE(gmtime_r(&when, &utc), nullptr) << seconds;
    const std::tm civil = CivilTime(when);
    char line[kErrorLineInPlaceRoom];
    EXPECT_EQ(FormatErrorLineInPlace("no answer", civil, line), FormatErrorLine("no answer", utc))
        << seconds;
    EXPECT_EQ(civil.tm_year, utc.tm_year) << seconds;
  }
  const std::string long_message(400, 'x');
  char line[kErrorLineInPlaceRoom];
  // The stamp takes 20 bytes, the Chinese prefix 33 and CR LF 2, so 201 of the 400 x's fit into
  // 256.
  const std::string_view cut = FormatErrorLineInPlace(long_message, CivilTime(0), line);
  EXPECT_EQ(cut.size(), kErrorLineInPlaceRoom);
  EXPECT_TRUE(cut.ends_with("xx\r\n")) << cut;
}

}  // namespace
}  // namespace quorvant
