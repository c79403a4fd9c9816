#include "quotes/answer_limits.h"

#include <gtest/gtest.h>

#include "quotes/latest_body_decoder.h"

namespace quorvant {
namespace {

TEST(AnswerLimitsTest, CountsQuotes) {
  AnswerLimits limits;
  for (std::size_t i = 0; i < kMaxQuotes; ++i) ASSERT_EQ(limits.AddQuote(), std::nullopt) << i;
  EXPECT_EQ(limits.AddQuote(), "the answer is too large: more than 200000 quotes");
}

TEST(AnswerLimitsTest, WeighsTextsAsTheTableHoldsThem) {
  const std::string too_much =
      "the answer is too large: its quote texts exceed 16 MiB as the table would hold them";
  for (const char c : {'x', '\t', '\n'}) {
    const std::size_t weight = c == 'x' ? 1 : c == '\t' ? 32 : 256;
    AnswerLimits limits;
    // A field that the table does not show still takes memory.
    EXPECT_EQ(limits.AddText(0, false, std::string(kMaxQuoteTextWeight / weight, c)), std::nullopt);
    EXPECT_EQ(limits.AddText(0, false, "y"), too_much) << int{c};
  }
}

TEST(AnswerLimitsTest, OneWideCellWidensEveryRow) {
  const std::string wide(std::size_t{1} << 20, 'x');
  AnswerLimits limits;
  ASSERT_EQ(limits.AddQuote(), std::nullopt);
  ASSERT_EQ(limits.AddText(1, true, wide), std::nullopt);
  // Each line takes the wide text and 22 bytes of frame: 255 lines fit in 256 MiB, 256 do not.
  for (int i = 1; i < 255; ++i) ASSERT_EQ(limits.AddQuote(), std::nullopt) << i;
  EXPECT_EQ(limits.AddQuote(), "the answer is too large: its table would exceed 256 MiB");

  AnswerLimits hidden;
  ASSERT_EQ(hidden.AddText(3, false, wide), std::nullopt);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(hidden.AddQuote(), std::nullopt) << i;
}

TEST(AnswerLimitsTest, TheDecoderStopsAtTheFirstLimitBeforeAnyLaterError) {
  std::string records = "{}";
  for (std::size_t i = 0; i < kMaxQuotes; ++i) records += ",{}";
  EXPECT_EQ(DecodeLatestBody(R"({"code":0,"data":[)" + records + "]}").error,
            "the answer is too large: more than 200000 quotes");
  EXPECT_EQ(DecodeLatestBody(R"({"code":0,"data":[)" + records + ", broken").error,
            "the answer is too large: more than 200000 quotes");
  EXPECT_EQ(DecodeLatestBody(R"({"code":0,"data":[)" + records.substr(3) + "]}").error,
            std::nullopt);
}

}  // namespace
}  // namespace quorvant
