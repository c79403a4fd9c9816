#include "texttable/cell_text.h"

#include <gtest/gtest.h>

#include "texttable/test_lines.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

TEST(FormatLabelTest, Examples) {
  struct Case {
    std::string_view text;
    std::string_view label;
  };
  const Case cases[] = {
      {"unit_price", "UNIT PRICE"},
      {"HTMLParser", "HTML PARSER"},
      {"Price (USD)", "PRICE  ( USD )"},  // the run " (" keeps its space
      {"._", " "},                        // nothing but spaces left: one space
      {"", ""},
      {"  ", ""},            // no words at all: stays empty
      {"a..b", "A  . B"},    // the second stop follows an already rewritten space
      {"v1.5", "V 1 . 5"},   // a stop between spaces stays
      {"straße", "STRAßE"},  // ß has no simple upper-case mapping
      {"币种", "币种"},
      {"ab\xFF", "AB\xEF\xBF\xBD"},  // invalid byte: one word, comes out as U+FFFD
      {"a_\xFF", "A \xEF\xBF\xBD"},  // still rewritten character by character
  };
  for (const Case& c : cases) EXPECT_EQ(FormatLabel(c.text), c.label) << c.text;
}

TEST(SplitLabelWordsTest, Examples) {
  struct Case {
    std::string_view text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"HTMLParser", {"HTML", "Parser"}},
      {"Price (USD)", {"Price", " (", "USD", ")"}},
      {"unit_price", {"unit", "price"}},
      {"__x", {"__", "x"}},                      // only a lone underscore is dropped
      {"ABCdefGHi", {"AB", "Cdef", "G", "Hi"}},  // a changed run is compared with the next
      {"a\n\tb", {"a", "b"}},                    // white space alone is no word
      {"x2Y", {"x", "2", "Y"}},
      {"Éclair", {"Éclair"}},
      {"ab \xFF"
       "cd",
       {"ab \xFF"
        "cd"}},  // not valid UTF-8: one word
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLabelWords(c.text), c.words) << c.text;
}

TEST(TrimCellTest, EachCombinationOfToggles) {
  struct Case {
    SettingToggle white_space;
    SettingToggle tabs;
    std::string_view text;
    std::string_view trimmed;
  };
  const Case cases[] = {
      {SettingToggle::kOn, SettingToggle::kOn, " \t\u3000a \tb \t\u00A0", "a \tb"},
      {SettingToggle::kOn, SettingToggle::kOff, " \t\u3000a \tb \t\u00A0", "\t\u3000a \tb \t"},
      {SettingToggle::kUnset, SettingToggle::kOn, "\t\t a\t \t", " a\t "},
      {SettingToggle::kUnset, SettingToggle::kOn, " \ta\t ", " \ta\t "},  // tabs behind spaces stay
      {SettingToggle::kOff, SettingToggle::kUnset, " \ta\t\u00A0", " \ta\t\u00A0"},
  };
  for (const Case& c : cases) {
    TableSettings settings;
    settings.trimWhitespace = c.white_space;
    settings.trimTabs = c.tabs;
    EXPECT_EQ(TrimCell(c.text, settings), c.trimmed) << c.text;
  }
}

TEST(TrimCellTest, BlankTextBecomesEmptyAndInvalidBytesStay) {
  const TableSettings settings = DefaultTableSettings();
  EXPECT_EQ(TrimCell(" \u3000\n ", settings), "");
  EXPECT_EQ(TrimCell(" \xFF ", settings), "\xFF");
}

// The settings of a table after ApplySettings with only the row alignment set.
TableSettings ReportSettings() {
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  return MergeOntoDefaults(update);
}

// The visual lines that preparing texts as one block gives.
TextLines Prepared(const std::vector<std::string>& texts, const SectionSettings& section,
                   const TableSettings& settings) {
  LineBlocks lines;
  lines.lineWidth = texts.size();
  MadeTexts made;
  lines.AddBlock(std::vector<std::string_view>(texts.begin(), texts.end()), section, settings,
                 made);
  return TextBlocks(lines).front();
}

TEST(PrepareCellsTest, RowCellsSplitIntoVisualLines) {
  const std::string tab(static_cast<std::size_t>(TabStopWidth()), ' ');
  struct Case {
    std::vector<std::string> texts;
    TextLines lines;
  };
  const Case cases[] = {
      {{"a\nb", "c"}, {{"a", "c"}, {"b", ""}}},
      {{"x", "a\n", ""}, {{"x", "a", ""}, {"", "", ""}}},  // trailing line feed: empty last line
      {{"a\r\nb"}, {{"a\r"}, {"b"}}},                      // a carriage return stays
      {{""}, {{""}}},
      {{}, {}},
      {{" \tx\t "}, {{" " + tab + "x" + tab + " "}}},  // not trimmed; tabs become spaces
  };
  const TableSettings settings = ReportSettings();
  for (const Case& c : cases) {
    EXPECT_EQ(Prepared(c.texts, settings.rowSection, settings), c.lines);
  }
}

TEST(PrepareCellsTest, AppendsLinesAsWideAsTheLinesThereAfterThem) {
  const TableSettings settings = ReportSettings();
  const std::vector<std::string_view> texts = {"a\nb", "c"};
  LineBlocks lines;
  lines.lineWidth = 3;
  lines.AddLine();
  lines.SetText(0, 0, "kept");
  MadeTexts made;
  EXPECT_EQ(PrepareCells(texts, settings.rowSection, settings, lines, made), 2u);
  EXPECT_EQ(PrepareCells({}, settings.rowSection, settings, lines, made), 0u);
  ASSERT_EQ(lines.LineCount(), 3u);
  const TextLines expected = {{"kept", "", ""}, {"a", "c", ""}, {"b", "", ""}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(std::vector<std::string>(lines.Line(k).begin(), lines.Line(k).end()), expected[k]);
  }
}

// Rows of more lines than the others, past the few thousand lines that are held together: every
// line stays where it was put.
TEST(PrepareCellsTest, LinesStayInPlaceAsRowsOfMoreLinesAreAdded) {
  const TableSettings settings = ReportSettings();
  LineBlocks lines;
  lines.lineWidth = 2;
  MadeTexts made;
  std::vector<VisualLine> added;
  const std::vector<std::string_view> one_line = {"a", "b"};
  const std::vector<std::string_view> two_lines = {"c\nd", "e"};
  for (std::size_t i = 0; i < 5000; ++i) {
    lines.AddBlock(i % 7 == 0 ? two_lines : one_line, settings.rowSection, settings, made);
    added.push_back(lines.Line(lines.BlockBegin(i)));
  }
  ASSERT_EQ(lines.LineCount(), 5000u + 715u);
  for (std::size_t i = 0; i < added.size(); ++i) {
    ASSERT_EQ(added[i].data(), lines.Line(lines.BlockBegin(i)).data()) << i;
    ASSERT_EQ(added[i][0], i % 7 == 0 ? "c" : "a") << i;
  }
}

TEST(PrepareCellsTest, HeaderUnderDefaultsIsTrimmedAndLabelFormatted) {
  const TableSettings settings = DefaultTableSettings();
  const std::vector<std::string> headings = {"币种",       "缩写",       "现汇买入价", "现钞买入价",
                                             "现汇卖出价", "现钞卖出价", "发布时间"};
  EXPECT_EQ(Prepared(headings, settings.headerSection, settings), TextLines{headings});
  EXPECT_EQ(Prepared({"  a\tb  ", "a\nb"}, settings.headerSection, settings),
            (TextLines{{"A B", "A B"}}));
}

TEST(PrepareCellsTest, ContentLimitLeavesLinesWhole) {
  TableSettings update;
  update.maxTableWidth = 3;
  update.rowSection.contentWidthLimit = 2;
  update.rowSection.wrapMode = WrapMode::kBreak;
  const TableSettings settings = MergeOntoDefaults(update);
  EXPECT_EQ(Prepared({"a long cell line"}, settings.rowSection, settings),
            (TextLines{{"a long cell line"}}));
}

}  // namespace
}  // namespace quorvant
