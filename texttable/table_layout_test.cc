/*
 * Checks the column widths, alignments, pads and line blocks that BuildTableLayout derives from a
 * table's settings, header lines and rows. The fixture fills a TextTable and hands its state
 * straight to the layout, so nothing is drawn. Call order matters: a header is prepared as soon as
 * it is defined, while rows wait for the layout and follow the settings then in force. Expected
 * widths add the left and right pads to the text.
 */
#include "texttable/table_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "texttable/test_lines.h"
#include "texttable/text_table.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

class TableLayoutTest : public ::testing::Test {
 protected:
  // An update aligning rows left: as any update, it leaves rows neither trimmed nor
  // label-formatted.
  void ApplyRowsLeftUpdate() {
    TableSettings update;
    update.rowSection.sectionAlignment = "left";
    table_.ApplySettings(update);
  }

  // The result refers into the table's header lines and rows, so it must be read while table_
  // still holds them.
  TableLayout LayOut() const {
    return BuildTableLayout(table_.settings(), table_.headerLines(), table_.rows(),
                            std::pmr::new_delete_resource());
  }

  MemoryStream out_;
  // Declared after out_, which it holds by reference, so that the stream is destroyed last.
  TextTable table_{out_, *std::pmr::new_delete_resource()};
};

TEST_F(TableLayoutTest, ColumnsAreTheWiderOfHeadingAndCellPlusPads) {
  table_.DefineHeader({"NAME", "QTY", "REMARK"});
  ApplyRowsLeftUpdate();
  table_.AddRow({"青花瓷杯", "12", "packed in pairs"});
  const TableLayout layout = LayOut();

  EXPECT_EQ(layout.columnCount, 3);
  // Text plus two pad columns: 8 + 2 from the row, 3 + 2 from the heading QTY, 15 + 2 from the
  // row.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{10, 5, 17}));  // a wide character counts two
  EXPECT_EQ(layout.headerPart.cellAlignments, std::vector<std::string>(3, "center"));
  EXPECT_EQ(layout.rowPart.cellAlignments, std::vector<std::string>(3, "left"));
  EXPECT_EQ(layout.footerPart.cellAlignments, std::vector<std::string>(3, "right"));
  EXPECT_EQ(layout.rowPart.cellPads, std::vector<PadTexts>(3, PadTexts{" ", " ", "", ""}));
  EXPECT_EQ(layout.headerPart.lineBlocks.BlockCount(), 1u);
  EXPECT_EQ(layout.rowPart.lineBlocks.BlockCount(), 1u);
  EXPECT_EQ(layout.footerPart.lineBlocks.BlockCount(), 0u);
}

TEST_F(TableLayoutTest, EmptyTableHasNoColumns) {
  const TableLayout layout = LayOut();
  EXPECT_EQ(layout.columnCount, 0);
  EXPECT_TRUE(layout.columnWidths.empty());
  EXPECT_EQ(layout.headerPart.lineBlocks.BlockCount(), 0u);
  EXPECT_EQ(layout.rowPart.lineBlocks.BlockCount(), 0u);
}

TEST_F(TableLayoutTest, HeaderAloneSetsTheWidths) {
  table_.DefineHeader({"ab", "", "数量"});
  const TableLayout layout = LayOut();
  // An empty heading still takes its pads: 2 + 2, 0 + 2 and 4 + 2.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{4, 2, 6}));
  EXPECT_EQ(layout.rowPart.lineBlocks.BlockCount(), 0u);
}

TEST_F(TableLayoutTest, RowsLongerOrShorterThanTheHeaderAreFilledWithEmptyCells) {
  table_.DefineHeader({"h", "hh"});
  table_.AddRow({"a", "b", "cccc"});
  table_.AddRow({"xxxxx"});
  table_.AddRow({});
  const TableLayout layout = LayOut();

  EXPECT_EQ(layout.columnCount, 3);
  // The second row sets column 0, 5 + 2; the heading HH sets column 1, 2 + 2; the first row sets
  // column 2, 4 + 2.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{7, 4, 6}));
  EXPECT_EQ(TextBlocks(layout.headerPart.lineBlocks), (std::vector<TextLines>{{{"H", "HH", ""}}}));
  // The row without texts keeps a block with no lines, so block indices still match row indices.
  EXPECT_EQ(TextBlocks(layout.rowPart.lineBlocks),
            (std::vector<TextLines>{{{"a", "b", "cccc"}}, {{"xxxxx", "", ""}}, {}}));
}

TEST_F(TableLayoutTest, EmptyCellsFillingALineOutCountForNothing) {
  // Wide header pads: the header's filled-out second cell would make column 1 eight wide.
  TableSettings update;
  update.headerSection.sectionPads = PadTexts{"<<<", ">>>", "", ""};
  table_.ApplySettings(update);
  table_.DefineHeader({"h"});
  table_.AddRow({"a", "b"});
  // The header gives column 0 its 3 + 1 + 3, the row gives column 1 its 1 + 1 + 1.
  EXPECT_EQ(LayOut().columnWidths, (std::vector<int>{7, 3}));
}

TEST_F(TableLayoutTest, RowCellsReferToTheRowsTextsUnlessPreparingChangedThem) {
  ApplyRowsLeftUpdate();
  table_.AddRow({"one line", "first\nsecond", "a\tb"});
  const TableLayout layout = LayOut();
  const std::span<const std::string_view> row = table_.rows().Row(0);
  const LineBlocks& lines = layout.rowPart.lineBlocks;
  // Equal data pointers, not just equal contents, show that no copy was made. The second line of
  // the split cell starts 6 bytes in, past "first" and the newline.
  EXPECT_EQ(lines.Line(0)[0].data(), row[0].data());
  EXPECT_EQ(lines.Line(1)[1].data(), row[1].data() + 6);
  // The cell whose tab became spaces is made anew.
  const std::string widened =
      "a" + std::string(static_cast<std::size_t>(TabStopWidth()), ' ') + "b";
  EXPECT_EQ(lines.Line(0)[2], widened);
  EXPECT_NE(lines.Line(0)[2].data(), row[2].data());
}

TEST_F(TableLayoutTest, EveryVisualLineCountsAndTabsAreMeasuredAsSpaces) {
  ApplyRowsLeftUpdate();
  table_.AddRow({"abc\nabcdefg", "a\tb"});
  const TableLayout layout = LayOut();
  // The longer second line gives 7 + 2; "a", "b" and two pads make the 4 beside the tab's spaces.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{9, 4 + TabStopWidth()}));
  EXPECT_THAT(layout.rowPart.lineBlocks.blockEnds, ::testing::ElementsAre(2));
}

TEST_F(TableLayoutTest, RowsArePreparedUnderTheSettingsInForceWhenLaidOut) {
  table_.AddRow({" x "});
  EXPECT_EQ(LayOut().rowPart.lineBlocks.Line(0)[0], "x");  // trimmed by default
  ApplyRowsLeftUpdate();
  EXPECT_EQ(LayOut().rowPart.lineBlocks.Line(0)[0], " x ");
}

TEST_F(TableLayoutTest, ColumnEntriesOverrideTheSectionsPadsAndAlignment) {
  TableSettings update;
  update.rowSection.columnAlignments = {"", "right"};
  // Column 0's entry overrides the section's pads through its top text alone, and its empty left
  // and right come with it. Column 1 measures 2 + 2 + 1 = 5. Column 2 lies past the end of both
  // lists and falls back to the section.
  update.rowSection.columnPads = {PadTexts{"", "", "^", ""}, PadTexts{"<<", ">", "", ""}};
  table_.ApplySettings(update);
  table_.AddRow({"", "ab", "c"});
  const TableLayout layout = LayOut();

  // Column 0 has no left or right pad, so its empty cell counts the minimum of 1.
  EXPECT_EQ(layout.columnWidths, (std::vector<int>{1, 5, 3}));
  EXPECT_EQ(layout.rowPart.cellAlignments, (std::vector<std::string>{"left", "right", "left"}));
  EXPECT_EQ(layout.rowPart.cellPads[1], (PadTexts{"<<", ">", "", ""}));
  EXPECT_EQ(layout.rowPart.cellPads[2], (PadTexts{" ", " ", "", ""}));
}

}  // namespace
}  // namespace quorvant
