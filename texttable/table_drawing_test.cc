#include "texttable/table_drawing.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

// The cell that AppendCell adds to a line.
std::string Cell(std::string_view text, int width, std::string_view left_pad,
                 std::string_view right_pad, std::string_view alignment) {
  std::pmr::string line = "|";
  AppendCell(line, text, width, MakeCellFormat(left_pad, right_pad, alignment));
  return std::string(line.substr(1));
}

TEST(AppendCellTest, FillsToTheWidthInEachAlignment) {
  struct Case {
    std::string_view text;
    int width;
    std::string_view left_pad;
    std::string_view right_pad;
    std::string_view alignment;
    std::string_view cell;
  };
  const Case cases[] = {
      {"A", 6, " ", " ", "center", "  A   "},  // the odd space goes to the right
      {"币种", 6, " ", " ", "center", " 币种 "},
      {"币种", 7, " ", " ", "center", " 币种  "},
      {"ab", 6, " ", " ", "left", " ab   "},
      {"ab", 6, " ", " ", "right", "   ab "},
      {"ab", 6, " ", " ", "middle", " ab   "},  // an unknown alignment is left
      {"", 5, " ", " ", "left", "     "},
      {"", 5, " ", " ", "center", "     "},
      {"", 5, " ", " ", "right", "     "},
      {"x", 3, "", "", "center", " x "},  // empty pads fill with spaces
      {"x", 3, "", "", "right", "  x"},
      {"a", 6, "币", "", "left", "币a   "},
      {"x", 8, "<<", ">", "left", "<<x>>>>>"},    // fills are counted in pad texts
      {"x", 8, "<<", ">", "center", "<<<<<<x>"},  // too wide after filling: cut
      {"\x1b[31mab\x1b[0m", 4, " ", " ", "left", " \x1b[31mab\x1b[0m "},
      // Parts that TextWidth measures differently apart than together: the cell is measured
      // whole. A lone ESC counts 1 but nothing within the cell; the pad's unfinished character
      // is completed by the text's continuation bytes into one of two columns.
      {"\x1b", 4, " ", " ", "left", " \x1b   "},
      {"\xB8\x81", 6, "a\xE4", " ", "left", "a\xE4\xB8\x81   "},
      {"a", 0, " ", " ", "left", ""},
      {"a", -1, " ", " ", "left", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cell(c.text, c.width, c.left_pad, c.right_pad, c.alignment), c.cell)
        << c.text << " " << c.alignment << " " << c.width;
  }
}

TEST(AppendCellTest, CutsTextWiderThanItsRoom) {
  EXPECT_EQ(Cell("abcdef", 4, " ", " ", "left"), " ab ");
  EXPECT_EQ(Cell("abcdef", 4, " ", " ", "right"), " ab ");
  // A wide character that does not fit leaves its column to the fill.
  EXPECT_EQ(Cell("币种", 3, " ", " ", "center"), "   ");
}

class DrawingTest : public ::testing::Test {
 protected:
  std::string Rule(RuleKind kind, const std::vector<int>& widths) {
    MemoryStream out;
    LineDrawer(out, frame_, std::pmr::new_delete_resource()).DrawRule(kind, widths);
    return out.text();
  }

  Frame frame_{DefaultFrameSettings(), GlyphsForStyle(2)};
};

TEST_F(DrawingTest, LightRulesUseTheirEndAndCrossingGlyphs) {
  EXPECT_EQ(Rule(RuleKind::kTop, {3, 2}), "┌───┬──┐\n");
  EXPECT_EQ(Rule(RuleKind::kHeader, {3, 2}), "├───┼──┤\n");
  EXPECT_EQ(Rule(RuleKind::kRow, {3, 2}), "├───┼──┤\n");
  EXPECT_EQ(Rule(RuleKind::kBottom, {3, 2}), "└───┴──┘\n");
  frame_.glyphs = GlyphsForStyle(1);
  EXPECT_EQ(Rule(RuleKind::kTop, {6, 4}), "+------+----+\n");
}

TEST_F(DrawingTest, RuleFollowsBordersAndColumnRules) {
  frame_.settings.leftBorder = SettingToggle::kOff;
  frame_.settings.columnRules = SettingToggle::kUnset;
  EXPECT_EQ(Rule(RuleKind::kTop, {3, 2}), "─────┐\n");
  frame_.settings = DefaultFrameSettings();
  EXPECT_EQ(Rule(RuleKind::kTop, {0, 2, 0}), "┌──┐\n");  // only visible columns
  EXPECT_EQ(Rule(RuleKind::kTop, {}), "┌\n");            // no right end without a column
}

TEST_F(DrawingTest, RuleStaysAsWideAsTheTextLinesWithOddGlyphs) {
  frame_.glyphs.horizontal = "=";
  frame_.glyphs.vertical = "|";
  frame_.glyphs.topLeftCorner = "[[";  // one wider than vertical: the first run is one shorter
  frame_.glyphs.topRightCorner = "";   // one narrower: the last run is one longer
  frame_.glyphs.topJunction = "##";    // wider than vertical: cross takes its place
  frame_.glyphs.cross = "+";
  EXPECT_EQ(Rule(RuleKind::kTop, {4, 3}), "[[===+====\n");
  frame_.glyphs.cross = "";  // cross no better: vertical takes its place
  EXPECT_EQ(Rule(RuleKind::kTop, {4, 3}), "[[===|====\n");
  frame_.glyphs.topLeftCorner = "[[[[[[";  // the run cannot go below nothing
  EXPECT_EQ(Rule(RuleKind::kTop, {2}), "[[[[[[\n");
}

TEST_F(DrawingTest, HorizontalRunsFillExactlyTheirWidth) {
  frame_.glyphs = GlyphsForStyle(1);
  frame_.glyphs.horizontal = "一";  // two columns: an odd run ends in a space
  EXPECT_EQ(Rule(RuleKind::kTop, {5, 1}), "+一一 + +\n");
  frame_.glyphs.horizontal = "";
  EXPECT_EQ(Rule(RuleKind::kTop, {3, 2}), "+   +  +\n");
  frame_.glyphs.horizontal = "ab";
  EXPECT_EQ(Rule(RuleKind::kTop, {5}), "+abab +\n");
}

TEST_F(DrawingTest, TextLineAlignsEveryCellBetweenVerticals) {
  SectionLayout section(std::pmr::new_delete_resource());
  section.cellAlignments = {"center", "right", "left"};
  section.cellPads.assign(3, PadTexts{" ", " ", "", ""});
  const auto lines = [&](const std::vector<std::vector<std::string_view>>& texts,
                         const std::vector<int>& widths) {
    MemoryStream out;
    LineDrawer drawer(out, frame_, std::pmr::new_delete_resource());
    const std::vector<CellFormat> formats = CellFormatsOf(section);
    for (const std::vector<std::string_view>& cells : texts) {
      drawer.DrawTextLine(cells, formats, widths);
    }
    return out.text();
  };
  // Missing cells are empty; nothing of a longer line before stays in a shorter one.
  EXPECT_EQ(lines({{"A", "BB", "币"}, {"x"}}, {6, 4, 5}),
            "│  A   │ BB │ 币  │\n"
            "│  x   │    │     │\n");
  // A column of width 0 is left out together with the vertical after it.
  EXPECT_EQ(lines({{"a", "b", "c"}}, {3, 0, 3}), "│ a  c │\n");

  frame_.settings.leftBorder = SettingToggle::kOff;
  frame_.settings.rightBorder = SettingToggle::kOff;
  frame_.settings.columnRules = SettingToggle::kOff;
  EXPECT_EQ(lines({{"a", "b", "c"}}, {3, 3, 3}), " a  b  c \n");
}

}  // namespace
}  // namespace quorvant
