#include "texttable/table_layout.h"

#include <algorithm>

#include "textwidth/text_width.h"

namespace quorvant {
namespace {

const PadTexts& PadsOfColumn(const SectionSettings& section, std::size_t column) {
  if (column < section.columnPads.size() && !section.columnPads[column].IsEmpty()) {
    return section.columnPads[column];
  }
  return section.sectionPads;
}

const std::string& AlignmentOfColumn(const SectionSettings& section, std::size_t column) {
  if (column < section.columnAlignments.size() && !section.columnAlignments[column].empty()) {
    return section.columnAlignments[column];
  }
  return section.sectionAlignment;
}

SectionLayout LayOutSection(const SectionSettings& section, std::size_t column_count,
                            std::vector<std::vector<VisualLine>> blocks) {
  SectionLayout part;
  for (std::size_t column = 0; column < column_count; ++column) {
    part.cellAlignments.push_back(AlignmentOfColumn(section, column));
    part.cellPads.push_back(PadsOfColumn(section, column));
  }
  part.lineBlocks = std::move(blocks);
  return part;
}

// Widens each column to the widest cell of part that a visual line holds, pads included.
void FitColumnsTo(const SectionLayout& part, std::vector<int>& widths) {
  std::vector<int> pad_widths;
  for (const PadTexts& pads : part.cellPads) {
    pad_widths.push_back(TextWidth(pads.left) + TextWidth(pads.right));
  }
  for (const std::vector<VisualLine>& block : part.lineBlocks) {
    for (const VisualLine& line : block) {
      for (std::size_t column = 0; column < line.size(); ++column) {
        const int cell_width = std::max(1, pad_widths[column] + TextWidth(line[column]));
        widths[column] = std::max(widths[column], cell_width);
      }
    }
  }
}

// Gives every visual line of part column_count cells; the added ones are empty.
void FillLines(SectionLayout& part, std::size_t column_count) {
  for (std::vector<VisualLine>& block : part.lineBlocks) {
    for (VisualLine& line : block) line.resize(column_count);
  }
}

}  // namespace

TableLayout BuildTableLayout(const TableSettings& settings,
                             const std::vector<VisualLine>& header_lines, const TableRows& rows) {
  TableLayout layout;
  std::vector<std::vector<VisualLine>> header_blocks;
  std::size_t column_count = 0;
  if (!header_lines.empty()) {
    header_blocks.push_back(header_lines);
    column_count = header_lines.front().size();
  }
  std::vector<std::vector<VisualLine>> row_blocks;
  row_blocks.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::span<const std::string> row = rows.Row(i);
    row_blocks.push_back(PrepareCells(row, settings.rowSection, settings, layout.madeTexts));
    column_count = std::max(column_count, row.size());
  }

  layout.columnCount = static_cast<int>(column_count);
  layout.headerPart = LayOutSection(settings.headerSection, column_count, std::move(header_blocks));
  layout.rowPart = LayOutSection(settings.rowSection, column_count, std::move(row_blocks));
  layout.footerPart = LayOutSection(settings.footerSection, column_count, {});
  // The longest header or row holds a cell in every column, and a cell counts at least 1,
  // so every width ends at 1 or more.
  layout.columnWidths.assign(column_count, 0);
  for (SectionLayout* part : {&layout.headerPart, &layout.rowPart, &layout.footerPart}) {
    FitColumnsTo(*part, layout.columnWidths);
    FillLines(*part, column_count);
  }
  return layout;
}

}  // namespace quorvant
