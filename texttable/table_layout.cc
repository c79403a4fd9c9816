#include "texttable/table_layout.h"

#include <algorithm>

#include "textwidth/text_width.h"

namespace quorvant {

const PadTexts& PadsOfColumn(const SectionSettings& section, std::size_t column) {
  if (column < section.columnPads.size() && !section.columnPads[column].IsEmpty()) {
    return section.columnPads[column];
  }
  return section.sectionPads;
}

namespace {

const std::string& AlignmentOfColumn(const SectionSettings& section, std::size_t column) {
  if (column < section.columnAlignments.size() && !section.columnAlignments[column].empty()) {
    return section.columnAlignments[column];
  }
  return section.sectionAlignment;
}

// The alignments and pads of part's columns, for lines of column_count texts still to come.
SectionLayout LayOutSection(const SectionSettings& section, std::size_t column_count,
                            std::pmr::memory_resource* memory) {
  SectionLayout part(memory);
  for (std::size_t column = 0; column < column_count; ++column) {
    part.cellAlignments.push_back(AlignmentOfColumn(section, column));
    part.cellPads.push_back(PadsOfColumn(section, column));
  }
  part.lineBlocks.lineWidth = column_count;
  return part;
}

std::vector<int> PadWidths(const SectionLayout& part) {
  std::vector<int> widths;
  for (const PadTexts& pads : part.cellPads) {
    widths.push_back(TextWidth(pads.left) + TextWidth(pads.right));
  }
  return widths;
}

// Widens each of the first held columns of layout to its widest cell, pads included, in lines
// from first_line on, and raises its excess bytes to those of its texts. The empty cells that
// fill a line out beyond the texts it was prepared from count for nothing.
void FitColumnsTo(const LineBlocks& lines, const std::vector<int>& pad_widths,
                  std::size_t first_line, std::size_t held, TableLayout& layout) {
  for (std::size_t k = first_line; k < lines.LineCount(); ++k) {
    const VisualLine line = lines.Line(k);
    for (std::size_t column = 0; column < held; ++column) {
      const int text_width = TextWidth(line[column]);
      const int cell_width = std::max(1, pad_widths[column] + text_width);
      layout.columnWidths[column] = std::max(layout.columnWidths[column], cell_width);
      const std::size_t narrower = static_cast<std::size_t>(std::max(0, text_width));
      if (line[column].size() > narrower + layout.columnExcessBytes[column]) {
        layout.columnExcessBytes[column] = line[column].size() - narrower;
      }
    }
  }
}

// The lines of from, their blocks kept, each filled with empty texts out to lines' width.
void AppendWidened(const LineBlocks& from, LineBlocks& lines) {
  const std::size_t first_line = lines.LineCount();
  for (std::size_t k = 0; k < from.LineCount(); ++k) {
    lines.AddLine();
    const VisualLine line = from.Line(k);
    for (std::size_t cell = 0; cell < line.size(); ++cell) {
      lines.SetText(first_line + k, cell, line[cell]);
    }
  }
  for (const std::size_t end : from.blockEnds) lines.blockEnds.push_back(first_line + end);
}

}  // namespace

TableLayout BuildTableLayout(const TableSettings& settings, const LineBlocks& header_lines,
                             const TableRows& rows, std::pmr::memory_resource* memory) {
  const bool has_header = header_lines.LineCount() != 0;
  const std::size_t column_count =
      std::max(has_header ? header_lines.lineWidth : 0, rows.LongestRowSize());
  TableLayout layout(memory);
  layout.columnCount = static_cast<int>(column_count);
  // The parts draw on memory as the layout does, so that assigning them moves their storage.
  layout.headerPart = LayOutSection(settings.headerSection, column_count, memory);
  layout.rowPart = LayOutSection(settings.rowSection, column_count, memory);
  layout.footerPart = LayOutSection(settings.footerSection, column_count, memory);
  // The longest header or row holds a cell in every column, and a cell counts at least 1,
  // so every width ends at 1 or more.
  layout.columnWidths.assign(column_count, 0);
  layout.columnExcessBytes.assign(column_count, 0);

  if (has_header) {
    AppendWidened(header_lines, layout.headerPart.lineBlocks);
    FitColumnsTo(layout.headerPart.lineBlocks, PadWidths(layout.headerPart), 0,
                 header_lines.lineWidth, layout);
  }
  LineBlocks& row_lines = layout.rowPart.lineBlocks;
  row_lines.blockEnds.reserve(rows.size());
  const std::vector<int> row_pad_widths = PadWidths(layout.rowPart);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::size_t first_line = row_lines.LineCount();
    // A row that preparing leaves as it is, nearly every one, is a line of the row itself.
    if (rows.Row(i).size() == column_count &&
        PreparesAsTheyAre(rows.Row(i), settings.rowSection, settings)) {
      row_lines.AddLineAsIs(rows.Row(i));
    } else {
      row_lines.AddBlock(rows.Row(i), settings.rowSection, settings, layout.madeTexts);
    }
    FitColumnsTo(row_lines, row_pad_widths, first_line, rows.Row(i).size(), layout);
  }
  return layout;
}

}  // namespace quorvant
