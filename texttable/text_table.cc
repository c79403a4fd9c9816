#include "texttable/text_table.h"

#include <algorithm>

#include "texttable/table_drawing.h"
#include "texttable/table_layout.h"

namespace quorvant {
namespace {

bool IsBlankLine(const VisualLine& line, const TableSettings& settings) {
  return std::all_of(line.begin(), line.end(),
                     [&](std::string_view cell) { return TrimCell(cell, settings).empty(); });
}

}  // namespace

void TextTable::DefineHeader(std::vector<std::string> texts) {
  if (settings_.headerSection.formatLabels == SettingToggle::kUnset) {
    settings_.headerSection.formatLabels = SettingToggle::kOn;
  }
  headerTexts_ = std::move(texts);
  headerMade_.clear();
  headerLines_ = PrepareCells(headerTexts_, settings_.headerSection, settings_, headerMade_);
}

void TextTable::ApplySettings(const TableSettings& update) {
  settings_ = MergeOntoDefaults(update);
}

void TextTable::AddRow(std::vector<std::string> texts) { rows_.Add(std::move(texts)); }

void TextTable::ReserveRows(std::size_t rows, std::size_t texts_per_row) {
  rows_.Reserve(rows, texts_per_row);
}

void TextTable::SetFrame(const FrameSettings& update, std::optional<FrameGlyphs> glyphs) {
  frame_.settings = MergeOntoDefaults(update);
  frame_.glyphs = glyphs ? std::move(*glyphs) : GlyphsForStyle(2);
}

void TextTable::DrawTable() const {
  const TableLayout layout = BuildTableLayout(settings_, headerLines_, rows_);
  const FrameSettings& drawn = frame_.settings;
  const std::vector<int>& widths = layout.columnWidths;
  const auto& header_blocks = layout.headerPart.lineBlocks;
  const auto& row_blocks = layout.rowPart.lineBlocks;
  // A table with neither header nor rows writes nothing, not even a rule.
  if (header_blocks.empty() && row_blocks.empty()) return;

  if (IsOn(drawn.topBorder) && IsOn(drawn.topRule)) DrawRule(out_, frame_, RuleKind::kTop, widths);
  for (const std::vector<VisualLine>& block : header_blocks) {
    for (const VisualLine& line : block) {
      DrawTextLine(out_, frame_, line, layout.headerPart, widths);
    }
  }
  if (!header_blocks.empty() && !row_blocks.empty() && IsOn(drawn.headerRule)) {
    DrawRule(out_, frame_, RuleKind::kHeader, widths);
  }
  const bool skip_blank = IsOn(settings_.skipBlankContinuationLines);
  for (std::size_t j = 0; j < row_blocks.size(); ++j) {
    const std::vector<VisualLine>& block = row_blocks[j];
    for (std::size_t k = 0; k < block.size(); ++k) {
      // The first line of a row is always drawn, even when all its cells are blank.
      if (skip_blank && k > 0 && IsBlankLine(block[k], settings_)) continue;
      DrawTextLine(out_, frame_, block[k], layout.rowPart, widths);
    }
    if (IsOn(drawn.rowRules) && j + 1 < row_blocks.size()) {
      DrawRule(out_, frame_, RuleKind::kRow, widths);
    }
  }
  if (IsOn(drawn.bottomBorder) && IsOn(drawn.bottomRule)) {
    DrawRule(out_, frame_, RuleKind::kBottom, widths);
  }
}

}  // namespace quorvant
