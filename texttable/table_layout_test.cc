#include "texttable/table_layout.h"

#include <gtest/gtest.h>

#include "texttable/text_table.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

class TableLayoutTest : public ::testing::Test {
 protected:
  // The settings the quote report gives: rows neither trimmed nor label-formatted.
  void ApplyReportSettings() {
    TableSettings update;
    update.rowSection.sectionAlignment = "left";
    table_.ApplySettings(update);
  }

  MemoryStream out_;
  TextTable table_{out_};
};

TEST_F(TableLayoutTest, QuoteReportColumnsAreTheWiderOfHeadingAndCellPlusPads) {
  table_.DefineHeader(
      {"币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"});
  ApplyReportSettings();
  table_.AddRow({"美元", "USD", "710.52", "707.68", "713.35", "713.35", "2025-11-04 10:30:00"});
  const TableLayout layout = BuildTableLayout(table_);

  EXPECT_EQ(layout.columnCount, 7);
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{6, 6, 12, 12, 12, 12, 21}));
  EXPECT_EQ(layout.headerPart.cellAlignments, std::vector<std::string>(7, "center"));
  EXPECT_EQ(layout.rowPart.cellAlignments, std::vector<std::string>(7, "left"));
  EXPECT_EQ(layout.footerPart.cellAlignments, std::vector<std::string>(7, "right"));
  EXPECT_EQ(layout.rowPart.cellPads, std::vector<PadTexts>(7, PadTexts{" ", " ", "", ""}));
  EXPECT_EQ(layout.headerPart.lineBlocks.size(), 1u);
  EXPECT_EQ(layout.rowPart.lineBlocks.size(), 1u);
  EXPECT_TRUE(layout.footerPart.lineBlocks.empty());
}

TEST_F(TableLayoutTest, EmptyTableHasNoColumns) {
  const TableLayout layout = BuildTableLayout(table_);
  EXPECT_EQ(layout.columnCount, 0);
  EXPECT_TRUE(layout.columnWidths.empty());
  EXPECT_TRUE(layout.headerPart.lineBlocks.empty());
  EXPECT_TRUE(layout.rowPart.lineBlocks.empty());
}

TEST_F(TableLayoutTest, HeaderAloneSetsTheWidths) {
  table_.DefineHeader({"ab", "", "币种"});
  const TableLayout layout = BuildTableLayout(table_);
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{4, 2, 6}));
  EXPECT_TRUE(layout.rowPart.lineBlocks.empty());
}

TEST_F(TableLayoutTest, RowsLongerOrShorterThanTheHeaderAreFilledWithEmptyCells) {
  table_.DefineHeader({"h", "hh"});
  table_.AddRow({"a", "b", "cccc"});
  table_.AddRow({"xxxxx"});
  table_.AddRow({});
  const TableLayout layout = BuildTableLayout(table_);

  EXPECT_EQ(layout.columnCount, 3);
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{7, 4, 6}));
  EXPECT_EQ(layout.headerPart.lineBlocks[0], (std::vector<VisualLine>{{"H", "HH", ""}}));
  EXPECT_EQ(layout.rowPart.lineBlocks,
            (std::vector<std::vector<VisualLine>>{{{"a", "b", "cccc"}}, {{"xxxxx", "", ""}}, {}}));
}

TEST_F(TableLayoutTest, EveryVisualLineCountsAndTabsAreMeasuredAsSpaces) {
  ApplyReportSettings();
  table_.AddRow({"abc\nabcdefg", "a\tb"});
  const TableLayout layout = BuildTableLayout(table_);
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{9, 4 + TabStopWidth()}));
  EXPECT_EQ(layout.rowPart.lineBlocks[0].size(), 2u);
}

TEST_F(TableLayoutTest, RowsArePreparedUnderTheSettingsInForceWhenLaidOut) {
  table_.AddRow({" x "});
  EXPECT_EQ(BuildTableLayout(table_).rowPart.lineBlocks[0][0][0], "x");  // trimmed by default
  ApplyReportSettings();
  EXPECT_EQ(BuildTableLayout(table_).rowPart.lineBlocks[0][0][0], " x ");
}

TEST_F(TableLayoutTest, ColumnEntriesOverrideTheSectionsPadsAndAlignment) {
  TableSettings update;
  update.rowSection.columnAlignments = {"", "right"};
  update.rowSection.columnPads = {PadTexts{"", "", "^", ""}, PadTexts{"<<", ">", "", ""}};
  table_.ApplySettings(update);
  table_.AddRow({"", "ab", "c"});
  const TableLayout layout = BuildTableLayout(table_);

  // Column 0 has no left or right pad, so its empty cell counts the minimum of 1.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{1, 5, 3}));
  EXPECT_EQ(layout.rowPart.cellAlignments, (std::vector<std::string>{"left", "right", "left"}));
  EXPECT_EQ(layout.rowPart.cellPads[1], (PadTexts{"<<", ">", "", ""}));
  EXPECT_EQ(layout.rowPart.cellPads[2], (PadTexts{" ", " ", "", ""}));
}

}  // namespace
}  // namespace quorvant
