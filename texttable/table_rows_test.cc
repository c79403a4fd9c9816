#include "texttable/table_rows.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

std::vector<std::string> Texts(std::span<const std::string> row) {
  return {row.begin(), row.end()};
}

TEST(TableRowsTest, KeepsEachRowApartWhateverItsSize) {
  TableRows rows;
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_EQ(rows.LongestRowSize(), 0u);

  rows.Add({"a", "b"});
  rows.Add({});
  rows.Add({"c", "d", "e"});
  rows.Add({"f"});
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Texts(rows.Row(0)), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(rows.Row(1).empty());
  EXPECT_EQ(Texts(rows.Row(2)), (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_EQ(Texts(rows.Row(3)), (std::vector<std::string>{"f"}));
  EXPECT_EQ(rows.LongestRowSize(), 3u);
}

TEST(TableRowsTest, RowsStayWholeAndInPlaceAsMoreAreAdded) {
  // Enough rows to fill several chunks, and one row longer than a chunk.
  const auto row_of = [](std::size_t i) {
    return std::vector<std::string>(i == 500 ? 5000 : 7, std::to_string(i));
  };
  TableRows rows;
  for (std::size_t i = 0; i < 2000; ++i) rows.Add(row_of(i));
  ASSERT_EQ(rows.size(), 2000u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(Texts(rows.Row(i)), row_of(i)) << i;
  }
  EXPECT_EQ(rows.LongestRowSize(), 5000u);
}

TEST(TableRowsTest, MovesTheTextsIn) {
  std::vector<std::string> texts = {std::string(100, 'x')};
  const char* const data = texts[0].data();
  TableRows rows;
  rows.Add(std::move(texts));
  EXPECT_EQ(rows.Row(0)[0].data(), data);
}

}  // namespace
}  // namespace quorvant
