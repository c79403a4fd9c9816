/*
 * Gathers a table's header, rows, settings and frame, then lays them out and writes them as lines.
 * Header texts are prepared when defined, rows only when drawn, so settings meant to change the
 * header's texts must be applied before DefineHeader. Its pads and alignment are still read from
 * the settings at drawing time.
 */
#include "texttable/text_table.h"

#include <algorithm>

#include "texttable/table_drawing.h"
#include "texttable/table_layout.h"

namespace quorvant {
namespace {

// A line counts as blank when TrimCell leaves nothing of each cell; a line without cells does too.
bool IsBlankLine(VisualLine line, const TableSettings& settings) {
  return std::all_of(line.begin(), line.end(),
                     [&](std::string_view cell) { return TrimCell(cell, settings).empty(); });
}

}  // namespace

void TextTable::DefineHeader(std::vector<std::string> texts) {
  if (settings_.headerSection.formatLabels == SettingToggle::kUnset) {
    // An unset toggle would act as off, so it is turned on here; an explicit kOff stays.
    settings_.headerSection.formatLabels = SettingToggle::kOn;
  }
  headerTexts_ = std::move(texts);
  // Made on the same memory, so that assigning them moves their storage.
  headerMade_ = MadeTexts(memory_);
  headerLines_ = LineBlocks(memory_);
  headerLines_.lineWidth = headerTexts_.size();
  // The views point into the member, not the moved-from parameter, so the header lines stay valid
  // after the return.
  const std::vector<std::string_view> header(headerTexts_.begin(), headerTexts_.end());
  headerLines_.AddBlock(header, settings_.headerSection, settings_, headerMade_);
}

void TextTable::ApplySettings(const TableSettings& update) {
  settings_ = MergeOntoDefaults(update);
}

void TextTable::AddRow(std::span<const std::string_view> texts) { rows_.Add(texts); }

void TextTable::SetFrame(const FrameSettings& update, std::optional<FrameGlyphs> glyphs) {
  frame_.settings = MergeOntoDefaults(update);
  frame_.glyphs = glyphs ? std::move(*glyphs) : GlyphsForStyle(2);
}

void TextTable::DrawTable() const {
  const TableLayout layout = BuildTableLayout(settings_, headerLines_, rows_, memory_);
  const FrameSettings& drawn = frame_.settings;
  const std::vector<int>& widths = layout.columnWidths;
  const LineBlocks& header = layout.headerPart.lineBlocks;
  const LineBlocks& rows = layout.rowPart.lineBlocks;
  // A table with neither header nor rows writes nothing, not even a rule.
  if (header.BlockCount() == 0 && rows.BlockCount() == 0) return;

  LineDrawer drawer(out_, frame_, memory_);
  // Reserved ahead of the first rule, so that a failed allocation here comes before any output.
  drawer.Reserve(LongestLineBytes(layout, frame_));
  if (IsOn(drawn.topBorder) && IsOn(drawn.topRule)) drawer.DrawRule(RuleKind::kTop, widths);
  const std::vector<CellFormat> header_formats = CellFormatsOf(layout.headerPart);
  for (std::size_t k = 0; k < header.LineCount(); ++k) {
    drawer.DrawTextLine(header.Line(k), header_formats, widths);
  }
  // This rule only separates: a header without rows runs straight on to the bottom rule.
  if (header.BlockCount() != 0 && rows.BlockCount() != 0 && IsOn(drawn.headerRule)) {
    drawer.DrawRule(RuleKind::kHeader, widths);
  }
  const std::vector<CellFormat> row_formats = CellFormatsOf(layout.rowPart);
  const bool skip_blank = IsOn(settings_.skipBlankContinuationLines);
  for (std::size_t j = 0; j < rows.BlockCount(); ++j) {
    const std::size_t first = rows.BlockBegin(j);
    for (std::size_t k = first; k < rows.blockEnds[j]; ++k) {
      // The first line of a row is always drawn, even when all its cells are blank.
      if (skip_blank && k > first && IsBlankLine(rows.Line(k), settings_)) continue;
      drawer.DrawTextLine(rows.Line(k), row_formats, widths);
    }
    // Row rules go between rows, so three rows get two; the last is left to the bottom rule.
    if (IsOn(drawn.rowRules) && j + 1 < rows.BlockCount()) drawer.DrawRule(RuleKind::kRow, widths);
  }
  if (IsOn(drawn.bottomBorder) && IsOn(drawn.bottomRule)) {
    drawer.DrawRule(RuleKind::kBottom, widths);
  }
}

}  // namespace quorvant
