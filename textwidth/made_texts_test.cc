/*
 * Checks that texts joined from parts keep their bytes and their address while more are added,
 * that PlaceOf and At lead back to them, and that TakeBack gives room back only for the text added
 * last.
 */
#include "textwidth/made_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvant {
namespace {

TEST(MadeTextsTest, JoinsThePartsOfEachText) {
  MadeTexts texts;
  EXPECT_EQ(texts.Add({"2025-11-04", " ", "10:30:00"}), "2025-11-04 10:30:00");
  EXPECT_EQ(texts.Add({}), "");
  EXPECT_EQ(texts.Add({"美元"}), "美元");
}

TEST(MadeTextsTest, TextsStayWholeAndInPlaceAsMoreAreAdded) {
  // Enough texts to fill several blocks, and one longer than a block.
  const auto text_of = [](std::size_t i) {
    return std::string(i == 500 ? 100'000 : i % 50, static_cast<char>('a' + i % 26));
  };
  MadeTexts texts;
  std::vector<std::string_view> added;
  // The views are compared only after the last Add, so a block moved or overwritten meanwhile
  // would show.
  for (std::size_t i = 0; i < 5000; ++i) added.push_back(texts.Add({text_of(i)}));
  for (std::size_t i = 0; i < added.size(); ++i) {
    ASSERT_EQ(added[i], text_of(i)) << i;
    // Found again at its place.
    const std::string_view found = texts.At(texts.PlaceOf(added[i]), added[i].size());
    ASSERT_EQ(found, added[i]) << i;
    // Where i is a multiple of 50 other than 500 the text is empty, and its address means nothing.
    if (!found.empty()) {
      ASSERT_EQ(found.data(), added[i].data()) << i;
    }
  }
}

TEST(MadeTextsTest, AValueReplacedWhileLastGivesItsRoomBack) {
  MadeTexts texts;
  const std::string_view first = texts.Add({"first"});
  texts.TakeBack(first);
  const std::string_view again = texts.Add({"again"});
  EXPECT_EQ(again.data(), first.data());
  const std::string_view kept = texts.Add({"kept"});
  texts.TakeBack(again);  // not the last: stays
  EXPECT_EQ(again, "again");
  // The next text starts right where kept ends, so the ignored TakeBack freed nothing.
  EXPECT_EQ(texts.Add({"next"}).data(), kept.data() + kept.size());
}

}  // namespace
}  // namespace quorvant
