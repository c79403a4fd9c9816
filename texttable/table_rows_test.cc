/*
 * Checks that TableRows keeps rows apart, in order and unchanged while chunks fill up, and that it
 * stores views rather than copies of the texts. The texts must therefore outlive the rows in every
 * test.
 */
#include "texttable/table_rows.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

std::vector<std::string> Texts(std::span<const std::string_view> row) {
  return {row.begin(), row.end()};
}

TEST(TableRowsTest, KeepsEachRowApartWhateverItsSize) {
  TableRows rows;
  EXPECT_EQ(rows.size(), 0u);
  EXPECT_EQ(rows.LongestRowSize(), 0u);

  // The temporary vector may end with this statement, because Add copies its views into a chunk;
  // the characters, here literals, stay where they are.
  rows.Add(std::vector<std::string_view>{"a", "b"});
  rows.Add({});
  rows.Add(std::vector<std::string_view>{"c", "d", "e"});
  rows.Add(std::vector<std::string_view>{"f"});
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
    // Row 500 exceeds the 2048 views reserved for a chunk, so Add opens a new chunk and lets it
    // grow before taking the row's span.
    return std::vector<std::string>(i == 500 ? 5000 : 7, std::to_string(i));
  };
  std::vector<std::vector<std::string>> texts;
  for (std::size_t i = 0; i < 2000; ++i) texts.push_back(row_of(i));
  TableRows rows;
  for (const std::vector<std::string>& row : texts) {
    rows.Add(std::vector<std::string_view>(row.begin(), row.end()));
  }
  ASSERT_EQ(rows.size(), 2000u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(Texts(rows.Row(i)), row_of(i)) << i;
  }
  EXPECT_EQ(rows.LongestRowSize(), 5000u);
}

TEST(TableRowsTest, RefersToTheTextsWithoutACopy) {
  const std::string text(100, 'x');
  TableRows rows;
  rows.Add(std::vector<std::string_view>{text});
  EXPECT_EQ(rows.Row(0)[0].data(), text.data());
}

}  // namespace
}  // namespace quorvant
