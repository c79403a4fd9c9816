/*
 * Supplies the default table settings and lays an update over them. MergeOntoDefaults starts from
 * fresh defaults, so its result depends on the update alone and carries nothing over from earlier
 * updates. Most fields keep their default when the update holds an empty or zero value, but some
 * toggles are taken as they come.
 */
#include "texttable/table_settings.h"

#include <algorithm>

namespace quorvant {
namespace {

// The per-column lists get no entries here, so layout falls back to the section's alignment and
// pads for every column.
SectionSettings DefaultSection(WrapMode wrap, SettingToggle format, const char* alignment) {
  SectionSettings section;
  section.wrapMode = wrap;
  section.formatLabels = format;
  section.sectionAlignment = alignment;
  section.sectionPads = {.left = " ", .right = " ", .top = "", .bottom = ""};
  return section;
}

// These overloads let MergeColumnEntries treat alignments and pads alike.
bool IsEmptyEntry(const std::string& alignment) { return alignment.empty(); }
bool IsEmptyEntry(const PadTexts& pads) { return pads.IsEmpty(); }

// The list grows to the update's length; the update's non-empty entries replace those at
// their index, its empty entries leave the table's in place.
template <typename Entry>
void MergeColumnEntries(std::vector<Entry>& entries, const std::vector<Entry>& update) {
  if (update.empty()) return;
  // Entries added here start empty: merging {"", "right"} into an empty list gives {"", "right"},
  // and column 0 still follows the section's alignment.
  entries.resize(std::max(entries.size(), update.size()));
  for (std::size_t i = 0; i < update.size(); ++i) {
    if (!IsEmptyEntry(update[i])) entries[i] = update[i];
  }
}

void MergeSection(SectionSettings& section, const SectionSettings& update) {
  // kNone counts as not given, so the section's mode stays.
  if (update.wrapMode != WrapMode::kNone) section.wrapMode = update.wrapMode;
  // Taken even when the update never set it, so an update meant for one section also replaces this
  // toggle in the others.
  section.formatLabels = update.formatLabels;
  if (!update.sectionAlignment.empty()) section.sectionAlignment = update.sectionAlignment;
  // Pads are replaced as a whole: an update with only a left pad also drops the default space on
  // the right.
  if (!update.sectionPads.IsEmpty()) section.sectionPads = update.sectionPads;
  MergeColumnEntries(section.columnAlignments, update.columnAlignments);
  MergeColumnEntries(section.columnPads, update.columnPads);
  if (update.contentWidthLimit != 0) section.contentWidthLimit = update.contentWidthLimit;
}

}  // namespace

TableSettings DefaultTableSettings() {
  TableSettings settings;
  settings.trimWhitespace = SettingToggle::kOn;
  settings.trimTabs = SettingToggle::kOn;
  settings.skipBlankContinuationLines = SettingToggle::kOn;
  settings.hideEmptyColumns = SettingToggle::kOff;
  settings.headerSection = DefaultSection(WrapMode::kTruncate, SettingToggle::kOn, "center");
  settings.rowSection = DefaultSection(WrapMode::kWord, SettingToggle::kOff, "left");
  settings.footerSection = DefaultSection(WrapMode::kWord, SettingToggle::kOff, "right");
  return settings;
}

TableSettings MergeOntoDefaults(const TableSettings& update) {
  TableSettings settings = DefaultTableSettings();
  if (update.maxTableWidth != 0) settings.maxTableWidth = update.maxTableWidth;
  // The trimming and hiding toggles are taken as they stand, unset included;
  // skipBlankContinuationLines is not taken from an update at all.
  settings.trimWhitespace = update.trimWhitespace;
  settings.trimTabs = update.trimTabs;
  settings.hideEmptyColumns = update.hideEmptyColumns;
  MergeSection(settings.headerSection, update.headerSection);
  MergeSection(settings.rowSection, update.rowSection);
  MergeSection(settings.footerSection, update.footerSection);
  return settings;
}

}  // namespace quorvant
