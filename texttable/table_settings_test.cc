/*
 * Checks how an update is merged onto the default table settings. Each test fills a few fields of
 * a zeroed TableSettings, passes it once through MergeOntoDefaults and compares the result as a
 * whole record or field by field. The expectations tell apart toggles that are copied even when
 * unset, one toggle that keeps its default, and texts or lists whose empty value leaves the
 * default in force.
 */
#include "texttable/table_settings.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(TableSettingsTest, ZeroedUpdateUnsetsTheAlwaysReplacedToggles) {
  TableSettings update;
  // "left" is the default for rows as well, so this assignment causes no difference that expected
  // would have to repeat.
  update.rowSection.sectionAlignment = "left";
  const TableSettings merged = MergeOntoDefaults(update);

  // Built from the defaults, so the comparison covers every field while only the differences are
  // named here.
  TableSettings expected = DefaultTableSettings();
  expected.trimWhitespace = SettingToggle::kUnset;
  expected.trimTabs = SettingToggle::kUnset;
  expected.hideEmptyColumns = SettingToggle::kUnset;
  expected.headerSection.formatLabels = SettingToggle::kUnset;
  expected.rowSection.formatLabels = SettingToggle::kUnset;
  expected.footerSection.formatLabels = SettingToggle::kUnset;
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(merged.skipBlankContinuationLines, SettingToggle::kOn);
  EXPECT_EQ(merged.headerSection.wrapMode, WrapMode::kTruncate);
  EXPECT_EQ(merged.headerSection.sectionAlignment, "center");
  EXPECT_EQ(merged.footerSection.sectionAlignment, "right");
  EXPECT_EQ(merged.rowSection.sectionPads, (PadTexts{" ", " ", "", ""}));
}

TEST(TableSettingsTest, SetFieldsReplaceTheDefaults) {
  TableSettings update;
  update.maxTableWidth = 40;
  update.trimTabs = SettingToggle::kOn;
  update.skipBlankContinuationLines = SettingToggle::kOff;  // ignored: stays on
  update.hideEmptyColumns = SettingToggle::kOff;
  update.rowSection.wrapMode = WrapMode::kBreak;
  update.rowSection.formatLabels = SettingToggle::kOn;
  update.rowSection.contentWidthLimit = 9;
  update.footerSection.sectionPads.top = "~";  // one text set replaces all four
  const TableSettings merged = MergeOntoDefaults(update);

  EXPECT_EQ(merged.maxTableWidth, 40);
  EXPECT_EQ(merged.trimWhitespace, SettingToggle::kUnset);
  EXPECT_EQ(merged.trimTabs, SettingToggle::kOn);
  EXPECT_EQ(merged.skipBlankContinuationLines, SettingToggle::kOn);
  EXPECT_EQ(merged.hideEmptyColumns, SettingToggle::kOff);
  EXPECT_EQ(merged.rowSection.wrapMode, WrapMode::kBreak);
  EXPECT_EQ(merged.rowSection.formatLabels, SettingToggle::kOn);
  EXPECT_EQ(merged.rowSection.contentWidthLimit, 9);
  EXPECT_EQ(merged.rowSection.sectionAlignment, "left");
  EXPECT_EQ(merged.footerSection.sectionPads, (PadTexts{"", "", "~", ""}));
  EXPECT_EQ(merged.headerSection.sectionPads, (PadTexts{" ", " ", "", ""}));
}

TEST(TableSettingsTest, ColumnListsTakeTheUpdatesLengthAndNonEmptyEntries) {
  TableSettings update;
  // The empty entries hold the places of columns 0 and 2, so that "right" lands on column 1. They
  // stay empty after the merge, which leaves those two columns to sectionAlignment.
  update.headerSection.columnAlignments = {"", "right", ""};
  update.rowSection.columnPads = {PadTexts{}, PadTexts{"<", ">", "", ""}};
  const TableSettings merged = MergeOntoDefaults(update);

  EXPECT_EQ(merged.headerSection.columnAlignments, (std::vector<std::string>{"", "right", ""}));
  // An entry whose four texts are all empty counts as not set, but it still keeps its place in the
  // list.
  EXPECT_EQ(merged.rowSection.columnPads,
            (std::vector<PadTexts>{PadTexts{}, PadTexts{"<", ">", "", ""}}));
  EXPECT_TRUE(merged.footerSection.columnAlignments.empty());
}

}  // namespace
}  // namespace quorvant
