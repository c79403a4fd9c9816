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

  rows.Reserve(2, 3);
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

TEST(TableRowsTest, MovesTheTextsIn) {
  std::vector<std::string> texts = {std::string(100, 'x')};
  const char* const data = texts[0].data();
  TableRows rows;
  rows.Add(std::move(texts));
  EXPECT_EQ(rows.Row(0)[0].data(), data);
}

}  // namespace
}  // namespace quorvant
