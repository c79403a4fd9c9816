#include "quotes/answer_limits.h"

#include <gtest/gtest.h>

#include <string>

#include "quotes/latest_body_decoder.h"
#include "report/print_table.h"

namespace quorvant {
namespace {

// The words of a refusal, as the error line gives them.
std::optional<std::string> Words(const std::optional<AnswerTooLarge>& refusal) {
  if (!refusal) return std::nullopt;
  return refusal->what();
}

TEST(AnswerLimitsTest, CountsQuotes) {
  AnswerLimits limits(QuoteTableShapeOf());
  for (std::size_t i = 0; i < kMaxQuotes; ++i)
    ASSERT_EQ(Words(limits.AddQuote()), std::nullopt) << i;
  EXPECT_EQ(Words(limits.AddQuote()), "the answer is too large: more than 200000 quotes");
}

TEST(AnswerLimitsTest, WeighsTextsAsTheTableDrawsThem) {
  const std::string too_much =
      "the answer is too large: its quote texts exceed 16 MiB as the table would hold them";
  const struct {
    std::string_view unit;
    std::size_t weight;
  } cases[] = {
      {"x", 1},       {"币", 3}, {"\t", 32}, {"\n", 256}, {"\x7f", 3},  // DEL, drawn as U+FFFD
      {"\u0085", 3},   // a C1 control, two bytes drawn as three
      {"\x1b[1m", 4},  // colour stays
      {"\xff", 3},     // an invalid byte, weighed before it is made U+FFFD
  };
  for (const auto& c : cases) {
    AnswerLimits limits(QuoteTableShapeOf());
    std::string text;
    for (std::size_t i = 0; i < kMaxQuoteTextWeight / c.weight; ++i) text += c.unit;
    // A field that the table does not show still takes memory.
    ASSERT_EQ(Words(limits.AddText(limits.SlotOf(&GetLatestData::CurrencyType), text)),
              std::nullopt)
        << c.unit;
    EXPECT_EQ(Words(limits.AddText(limits.SlotOf(&GetLatestData::CurrencyType),
                                   std::string(kMaxQuoteTextWeight % c.weight, 'y'))),
              std::nullopt)
        << c.unit;
    EXPECT_EQ(Words(limits.AddText(limits.SlotOf(&GetLatestData::CurrencyType), "y")), too_much)
        << c.unit;
  }
}

// The most quotes that a table with one wide text in a shown field may have.
std::size_t QuotesBesideAWideText(QuoteText GetLatestData::*field, const std::string& wide) {
  AnswerLimits limits(QuoteTableShapeOf());
  if (limits.AddQuote() || limits.AddText(limits.SlotOf(field), wide)) return 0;
  std::size_t quotes = 1;
  while (!limits.AddQuote()) ++quotes;
  return quotes;
}

TEST(AnswerLimitsTest, EveryLineOfTheTableCountsAsWideAsItCanBe) {
  // The quote table's line holds 107 bytes besides the texts (frame 22, the space between date and
  // time 1, headings 84), and it has the header's line and three rules besides the quotes' lines.
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const std::string plain(kMiB, 'x');
  // 256 MiB / (1 MiB + 107) holds 255 lines, of which 251 are quotes.
  EXPECT_EQ(QuotesBesideAWideText(&GetLatestData::CurrencyCHName, plain), 251u);
  // Padding a text drawn narrower than its bytes may double it: 127 lines.
  std::string accented;
  for (std::size_t i = 0; i < kMiB / 2; ++i) accented += "é";
  EXPECT_EQ(QuotesBesideAWideText(&GetLatestData::CurrencyENName, accented), 123u);
  // Fifteen quotes of one name of 16 MiB less 2 KiB would draw 304 MiB.
  EXPECT_EQ(
      QuotesBesideAWideText(&GetLatestData::CurrencyCHName, std::string(16 * kMiB - 2048, 'x')),
      12u);

  AnswerLimits hidden(QuoteTableShapeOf());
  ASSERT_EQ(Words(hidden.AddText(hidden.SlotOf(&GetLatestData::Reference), plain)), std::nullopt);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Words(hidden.AddQuote()), std::nullopt) << i;
}

// A wide text that comes after many quotes makes a table of 8.6 GB, a size that a 32-bit product
// of width and lines would wrap to 400 KB.
TEST(AnswerLimitsTest, ATableBeyondFourGibibytesIsRefusedOnEveryMachine) {
  AnswerLimits limits(QuoteTableShapeOf());
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(Words(limits.AddQuote()), std::nullopt) << i;
  EXPECT_EQ(Words(limits.AddText(limits.SlotOf(&GetLatestData::CurrencyCHName),
                                 std::string(2'097'230, 'x'))),
            "the answer is too large: its table would exceed 256 MiB");
}

TEST(AnswerLimitsTest, TheDecoderStopsAtTheFirstLimitBeforeAnyLaterError) {
  std::pmr::memory_resource& memory = *std::pmr::new_delete_resource();
  MadeTexts made(&memory);
  std::string records = "{}";
  for (std::size_t i = 0; i < kMaxQuotes; ++i) records += ",{}";
  EXPECT_EQ(DecodeLatestBody(R"({"code":0,"data":[)" + records + "]}", made, {}, memory).error,
            "the answer is too large: more than 200000 quotes");
  EXPECT_EQ(
      DecodeLatestBody(R"({"code":0,"data":[)" + records + ", broken", made, {}, memory).error,
      "the answer is too large: more than 200000 quotes");
  EXPECT_EQ(
      DecodeLatestBody(R"({"code":0,"data":[)" + records.substr(3) + "]}", made, {}, memory).error,
      std::nullopt);
}

}  // namespace
}  // namespace quorvant
