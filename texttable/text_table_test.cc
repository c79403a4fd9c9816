#include "texttable/text_table.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <utility>

#include "texttable/table_drawing.h"
#include "texttable/test_lines.h"

namespace quorvant {
namespace {

// Records every write apart, to show that each line goes out in one piece.
class WriteRecorder final : public OutputStream {
 public:
  // Makes a string of its own from each view, so the record does not depend on the drawer's buffer
  // after the call.
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }
  std::vector<std::string> writes;
};

class TextTableTest : public ::testing::Test {
 protected:
  // A header, the ascii frame, then an update aligning rows left, which as any update leaves
  // them untrimmed.
  void SetUpAsciiTable(std::vector<std::string> headings) {
    table_.DefineHeader(std::move(headings));
    table_.SetFrame(FrameSettings{}, GlyphsForStyle(1));
    TableSettings update;
    update.rowSection.sectionAlignment = "left";
    table_.ApplySettings(update);
  }

  // Returns everything written to out_ so far, so a second call in one test would also contain the
  // first drawing.
  std::string Drawn() {
    table_.DrawTable();
    return out_.text();
  }

  MemoryStream out_;
  TextTable table_{out_, *std::pmr::new_delete_resource()};
};

TEST_F(TextTableTest, ColumnsFitTheirWidestTextWithHeadingsCenteredAndRowsLeft) {
  SetUpAsciiTable({"NAME", "QTY", "REMARK"});
  // Each of the four Chinese characters takes two columns, so the first column is 8 wide and its
  // rule 10 with the two pads. "REMARK" leaves 9 of 15 columns free: 4 go to the left and 5 to the
  // right.
  table_.AddRow({"青花瓷杯", "12", "packed in pairs"});
  EXPECT_EQ(Drawn(),
            "+----------+-----+-----------------+\n"
            "|   NAME   | QTY |     REMARK      |\n"  // the odd space goes to the right
            "+----------+-----+-----------------+\n"
            "| 青花瓷杯 | 12  | packed in pairs |\n"
            "+----------+-----+-----------------+\n");
}

TEST_F(TextTableTest, TwoColumnsWithAndWithoutRows) {
  SetUpAsciiTable({"A", "BB"});
  EXPECT_EQ(Drawn(),
            "+---+----+\n"
            "| A | BB |\n"
            "+---+----+\n");

  MemoryStream out;
  TextTable table(out, *std::pmr::new_delete_resource());
  table.DefineHeader({"A", "BB"});
  table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  table.AddRow({"cccc", "d"});
  table.AddRow({"e", "ff"});
  table.DrawTable();
  EXPECT_EQ(out.text(),
            "+------+----+\n"
            "|  A   | BB |\n"
            "+------+----+\n"
            "| cccc | d  |\n"
            "| e    | ff |\n"
            "+------+----+\n");
}

TEST_F(TextTableTest, NewTableDrawsLightFrame) {
  // No frame or settings are given, so this shows the state a table starts with; the heading still
  // comes out in upper case because header labels are formatted.
  table_.DefineHeader({"a"});
  table_.AddRow({"xyz"});
  EXPECT_EQ(Drawn(),
            "┌─────┐\n"
            "│  A  │\n"
            "├─────┤\n"
            "│ xyz │\n"
            "└─────┘\n");
}

TEST_F(TextTableTest, EmptyTableWritesNothing) {
  EXPECT_EQ(Drawn(), "");
  // An empty list of headings counts as no header at all, unlike a list of empty strings.
  table_.DefineHeader({});
  EXPECT_EQ(Drawn(), "");
}

TEST_F(TextTableTest, RowsWithoutHeaderHaveNoHeaderRule) {
  table_.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  table_.AddRow({"a", "b"});
  EXPECT_EQ(Drawn(),
            "+---+---+\n"
            "| a | b |\n"
            "+---+---+\n");
}

TEST_F(TextTableTest, ContinuationLinesAreDrawnUnlessBlank) {
  SetUpAsciiTable({"x", "y"});
  // The line holding "b" is drawn although its second cell is blank: a line is skipped only when
  // all its cells are.
  table_.AddRow({"a\nb", "c"});     // two lines
  table_.AddRow({"d\n", "e\n\n"});  // blank continuation lines are left out
  table_.AddRow({"", ""});          // a blank first line is drawn
  table_.AddRow({"f\r\ng", "h"});   // the carriage return stays in its line
  EXPECT_EQ(Drawn(),
            "+---+---+\n"
            "| X | Y |\n"
            "+---+---+\n"
            "| a | c |\n"
            "| b |   |\n"
            "| d | e |\n"
            "|   |   |\n"
            "| f\r | h |\n"  // the carriage return measures nothing
            "| g |   |\n"
            "+---+---+\n");
}

TEST_F(TextTableTest, LinesHoldingAnEscapeEndWithAReset) {
  SetUpAsciiTable({"a", "b"});
  // Escape sequences measure nothing, so "hidden" sets the column width to 6. The reset follows
  // the closing bar, after the whole line.
  table_.AddRow({"\x1b[8mhidden", "x"});                    // conceal, never closed
  // Only the lines that hold an escape themselves get a reset, so "plain" ends without one.
  table_.AddRow({"\x1b[5mblink\nplain\n\x1b[7mrev", "y"});  // each visual line apart
  table_.AddRow({"\x1b[31mred\x1b[0m", "z"});               // closed already: reset all the same
  EXPECT_EQ(Drawn(),
            "+--------+---+\n"
            "|   A    | B |\n"
            "+--------+---+\n"
            "| \x1b[8mhidden | x |\x1b[0m\n"
            "| \x1b[5mblink  | y |\x1b[0m\n"
            "| plain  |   |\n"
            "| \x1b[7mrev    |   |\x1b[0m\n"
            "| \x1b[31mred\x1b[0m    | z |\x1b[0m\n"
            "+--------+---+\n");
}

TEST_F(TextTableTest, BlankHeaderLineIsDrawnAndRowRulesSeparateRows) {
  // Two empty headings still form a header with one line, so both that line and the header rule
  // appear.
  table_.DefineHeader({"", ""});
  FrameSettings update;
  update.rowRules = SettingToggle::kOn;
  table_.SetFrame(update, GlyphsForStyle(1));
  // A row with fewer texts than the table has columns is filled up with a blank cell.
  table_.AddRow({"a"});
  table_.AddRow({"b", "c"});
  EXPECT_EQ(Drawn(),
            "+---+---+\n"
            "|   |   |\n"
            "+---+---+\n"
            "| a |   |\n"
            "+---+---+\n"
            "| b | c |\n"
            "+---+---+\n");
}

TEST_F(TextTableTest, EveryLineIsOneWrite) {
  WriteRecorder recorder;
  TextTable table(recorder, *std::pmr::new_delete_resource());
  table.DefineHeader({"h"});
  table.AddRow({"a\nb"});
  table.DrawTable();
  ASSERT_EQ(recorder.writes.size(), 6u);
  for (const std::string& write : recorder.writes) {
    EXPECT_EQ(write.find('\n'), write.size() - 1) << write;
  }
}

TEST_F(TextTableTest, HeaderIsPreparedWhenDefinedUnderTheSettingsOfThatMoment) {
  // Under the defaults the outer spaces go, the tab and the underscore become spaces, and the
  // letters turn to upper case.
  table_.DefineHeader({"  a\tb  ", "unit_price"});
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  table_.ApplySettings(update);
  EXPECT_EQ(TextBlocks(table_.headerLines()), (std::vector<TextLines>{{{"A B", "UNIT PRICE"}}}));
  // The update left this toggle unset, and that is what is stored, even though the lines made
  // earlier stay formatted.
  EXPECT_EQ(table_.settings().headerSection.formatLabels, SettingToggle::kUnset);

  // Unset label formatting is switched on by the next header, and stays on.
  table_.DefineHeader({"unit_price"});
  EXPECT_EQ(TextBlocks(table_.headerLines()), (std::vector<TextLines>{{{"UNIT PRICE"}}}));
  EXPECT_EQ(table_.settings().headerSection.formatLabels, SettingToggle::kOn);

  // Unlike an unset toggle, kOff survives DefineHeader, so the underscore and the lower case
  // remain.
  update.headerSection.formatLabels = SettingToggle::kOff;
  table_.ApplySettings(update);
  table_.DefineHeader({"unit_price"});
  EXPECT_EQ(TextBlocks(table_.headerLines()), (std::vector<TextLines>{{{"unit_price"}}}));
}

TEST_F(TextTableTest, ApplySettingsStartsFromTheDefaultsEachTime) {
  TableSettings first;
  first.rowSection.sectionAlignment = "right";
  first.trimTabs = SettingToggle::kOff;
  table_.ApplySettings(first);
  // A zeroed update is enough to drop both changes made by the first one.
  table_.ApplySettings(TableSettings{});
  EXPECT_EQ(table_.settings().rowSection.sectionAlignment, "left");
  EXPECT_EQ(table_.settings().trimTabs, SettingToggle::kUnset);
  EXPECT_EQ(table_.settings(), MergeOntoDefaults(TableSettings{}));
}

TEST_F(TextTableTest, SetFrameStartsFromTheDefaultsAndFallsBackToLight) {
  FrameSettings first;
  first.leftBorder = SettingToggle::kOff;
  table_.SetFrame(first, GlyphsForStyle(1));
  // This call names neither borders nor glyphs, so the left border returns and the ascii glyphs
  // give way to the light ones.
  table_.SetFrame(FrameSettings{});
  table_.AddRow({"a"});
  EXPECT_EQ(Drawn(),
            "┌───┐\n"
            "│ a │\n"
            "└───┘\n");
}

// What LineFixedBytes says a line holds besides its cells is what a drawn line of plain texts that
// fill their columns holds besides them and its line feed, multi-byte glyphs and pads included.
TEST(LineFixedBytesTest, IsWhatADrawnTextLineHoldsBesidesItsTexts) {
  const PadTexts narrow = {" ", " ", "", ""};
  const PadTexts wide = {"《", "》", "", ""};
  for (const int style : {1, 2}) {
    for (const PadTexts& pads : {narrow, wide}) {
      MemoryStream out;
      TextTable table(out, *std::pmr::new_delete_resource());
      table.SetFrame(FrameSettings{}, GlyphsForStyle(style));
      TableSettings update;
      update.rowSection.sectionPads = pads;
      table.ApplySettings(update);
      table.AddRow({"ab", "cde", "f"});
      table.DrawTable();
      const std::string& drawn = out.text();
      const std::size_t line_start = drawn.find('\n') + 1;  // after the top rule
      const std::size_t line_bytes = drawn.find('\n', line_start) - line_start;
      EXPECT_EQ(line_bytes, LineFixedBytes(GlyphsForStyle(style), table.settings().rowSection, 3) +
                                std::string_view("abcdef").size())
          << style << " " << pads.left;
    }
  }
}

// Counts what is taken from it and not yet given back.
class CountingResource final : public std::pmr::memory_resource {
 public:
  std::size_t used() const { return used_; }

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    void* block = std::pmr::new_delete_resource()->allocate(bytes, alignment);
    used_ += bytes;
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
    used_ -= bytes;
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::size_t used_ = 0;
};

// What a table holds and what drawing it takes come from the memory it is given, and go back to it.
TEST(TextTableMemoryTest, WhatItHoldsComesFromTheMemoryItIsGivenAndGoesBack) {
  CountingResource memory;
  MemoryStream out;
  {
    TextTable table(out, memory);
    table.DefineHeader({"名称", "x"});
    table.AddRow({"美元", "\t币\n二"});
    EXPECT_GT(memory.used(), 0u);
    table.DrawTable();
  }
  EXPECT_EQ(memory.used(), 0u);
  EXPECT_NE(out.text(), "");
}

// Drawing takes its memory before it writes a line, so that a refusal of memory leaves nothing
// half written: the line it composes has room for the longest at once, whatever the frame, pads
// and texts.
TEST(TextTableMemoryTest, DrawingTakesNoMemoryOnceItHasWrittenALine) {
  class MemoryWatch final : public OutputStream {
   public:
    explicit MemoryWatch(const CountingResource& memory) : memory_(memory) {}
    void Write(std::string_view) override {
      if (taken_ == 0) taken_ = memory_.used();
      EXPECT_EQ(memory_.used(), taken_);
    }

   private:
    const CountingResource& memory_;
    std::size_t taken_ = 0;
  };
  // The table keeps views of its rows' texts.
  const std::string wide(3'000, 'w');
  const std::string coloured = "\x1b[31m" + wide + "\x1b[0m";
  // Bytes in plenty, and a column or two: a line far longer than the rules.
  std::string marks = "a";
  for (int i = 0; i < 3'000; ++i) marks += "\u0301";
  const std::vector<std::vector<std::string_view>> long_rows = {
      {"美元", coloured}, {wide, "\t币\n二"}, {"", "\u0301\u0301\u0301"}, {marks, marks}};
  const std::vector<std::vector<std::string_view>> short_rows = {{"a", "b", "c"}};
  const std::string heading = "\x1b[31m" + std::string(40, 'h') + "\x1b[0m";
  FrameSettings no_top;
  no_top.topBorder = SettingToggle::kOff;
  struct Case {
    std::string name;
    FrameGlyphs glyphs;
    PadTexts pads;
    std::vector<std::string> header = {"名称", "x"};
    std::vector<std::vector<std::string_view>> rows;
    FrameSettings frame = {};
  };
  FrameGlyphs nothing_wide = GlyphsForStyle(1);
  nothing_wide.horizontal = "";
  FrameGlyphs two_wide = GlyphsForStyle(1);
  two_wide.horizontal = "一";
  FrameGlyphs no_width = GlyphsForStyle(1);
  no_width.horizontal = "\u0301";
  const Case cases[] = {
      {"ascii", GlyphsForStyle(1), {" ", " ", "", ""}, {"名称", "x"}, long_rows},
      {"light", GlyphsForStyle(2), {" ", " ", "", ""}, {"名称", "x"}, long_rows},
      {"empty horizontal", nothing_wide, {"", "", "", ""}, {"名称", "x"}, long_rows},
      {"wide horizontal and pads", two_wide, {"《", "》", "", ""}, {"名称", "x"}, long_rows},
      {"horizontal of no width", no_width, {"\u0301", "·", "", ""}, {"名称", "x"}, long_rows},
      // A line after the first that takes all its room: coloured headings below a pad line, and
      // a header rule longer than every text line under a frame without its top.
      {"coloured headings after a pad line",
       GlyphsForStyle(1),
       {"", "", "x", ""},
       {heading, heading, heading},
       short_rows},
      {"header rule first but one",
       GlyphsForStyle(2),
       {" ", " ", "", ""},
       {"a", "b", "c"},
       short_rows,
       no_top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingResource memory;
    MemoryWatch out(memory);
    TextTable table(out, memory);
    table.DefineHeader(c.header);
    table.SetFrame(c.frame, c.glyphs);
    TableSettings update;
    update.rowSection.sectionPads = c.pads;
    update.headerSection.sectionPads = c.pads;
    table.ApplySettings(update);
    for (const std::vector<std::string_view>& row : c.rows) table.AddRow(row);
    table.DrawTable();
  }
}

}  // namespace
}  // namespace quorvant
