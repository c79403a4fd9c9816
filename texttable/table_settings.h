#pragma once

#include <string>
#include <vector>

namespace quorvant {

// A three-valued switch: only kOn acts, kUnset behaves like kOff. A zeroed record is unset.
enum class SettingToggle { kUnset, kOn, kOff };

// How a cell line longer than its column's content limit is treated; without a limit, no effect.
enum class WrapMode { kNone, kWord, kTruncate, kBreak };

// Texts around the content of a cell; left and right count into the column width.
struct PadTexts {
  std::string left;
  std::string right;
  std::string top;
  std::string bottom;

  bool IsEmpty() const { return left.empty() && right.empty() && top.empty() && bottom.empty(); }
  bool operator==(const PadTexts&) const = default;
};

struct SectionSettings {
  WrapMode wrapMode = WrapMode::kNone;
  SettingToggle formatLabels = SettingToggle::kUnset;
  std::string sectionAlignment;               // "left", "right" or "center"
  std::vector<std::string> columnAlignments;  // a non-empty entry overrides sectionAlignment
  PadTexts sectionPads;
  std::vector<PadTexts> columnPads;  // an entry with a non-empty text overrides sectionPads
  int contentWidthLimit = 0;         // 0: no limit

  bool operator==(const SectionSettings&) const = default;
};

struct TableSettings {
  int maxTableWidth = 0;  // 0: no limit; a limit wraps nothing in this table
  SettingToggle trimWhitespace = SettingToggle::kUnset;
  SettingToggle trimTabs = SettingToggle::kUnset;
  // A row's visual line after its first whose cells are all blank is not drawn.
  SettingToggle skipBlankContinuationLines = SettingToggle::kUnset;
  SettingToggle hideEmptyColumns = SettingToggle::kUnset;  // kept, but no column is ever hidden
  SectionSettings headerSection;
  SectionSettings rowSection;
  SectionSettings footerSection;

  bool operator==(const TableSettings&) const = default;
};

inline bool IsOn(SettingToggle toggle) { return toggle == SettingToggle::kOn; }

// The settings of a new table.
TableSettings DefaultTableSettings();

// The defaults with update merged onto them field by field. Settings are always merged onto
// the defaults, so applying one update after another keeps only the last. Unlike the frame's
// MergeOntoDefaults (frame.h), an unset toggle here replaces its default and so acts as off:
// trimWhitespace, trimTabs, hideEmptyColumns and each section's formatLabels are taken from
// update as they stand (skipBlankContinuationLines alone always keeps its default). A table
// update thus states these toggles in full: any update, such as the quote report's left
// alignment, leaves the cells untrimmed, so the bank's texts reach the table as they came.
TableSettings MergeOntoDefaults(const TableSettings& update);

}  // namespace quorvant
