#include "text/made_texts.h"

#include <gtest/gtest.h>

#include <stdexcept>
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
  for (std::size_t i = 0; i < 5000; ++i) added.push_back(texts.Add({text_of(i)}));
  for (std::size_t i = 0; i < added.size(); ++i) {
    ASSERT_EQ(added[i], text_of(i)) << i;
    // Found again at its place.
    const std::string_view found = texts.At(texts.PlaceOf(added[i]), added[i].size());
    ASSERT_EQ(found, added[i]) << i;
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
  EXPECT_EQ(texts.Add({"next"}).data(), kept.data() + kept.size());
}

// A writer that says one size and writes another is caught before its text is given, whichever way
// it errs.
TEST(MadeTextsTest, AWriterThatWritesAnotherSizeThanItSaidIsAFault) {
  for (const std::size_t written : {std::size_t{3}, std::size_t{5}, std::size_t{200'000}}) {
    MadeTexts texts;
    const std::string_view kept = texts.Add({"kept"});
    EXPECT_THROW(static_cast<void>(texts.Add(
                     4, [written](std::pmr::string& block) { block.append(written, 'x'); })),
                 std::logic_error)
        << written;
    if (written < 200'000) {
      EXPECT_EQ(kept, "kept");  // a block grown beyond its room has moved it
    }
  }
}

}  // namespace
}  // namespace quorvant
