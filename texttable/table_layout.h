#pragma once

#include <memory_resource>
#include <string>
#include <vector>

#include "text/made_texts.h"
#include "texttable/cell_text.h"
#include "texttable/table_rows.h"
#include "texttable/table_settings.h"

namespace quorvant {

struct SectionLayout {
  explicit SectionLayout(std::pmr::memory_resource* memory) : lineBlocks(memory) {}

  std::vector<std::string> cellAlignments;  // per column: "left", "right" or "center"
  std::vector<PadTexts> cellPads;           // per column
  // One block per header or row; every visual line holds columnCount texts.
  LineBlocks lineBlocks;
};

struct TableLayout {
  explicit TableLayout(std::pmr::memory_resource* memory)
      : headerPart(memory), rowPart(memory), footerPart(memory), madeTexts(memory) {}

  int columnCount = 0;
  // Per column, the width in terminal columns including the left and right pad texts; the
  // same for every section.
  std::vector<int> columnWidths;
  // Per column, the most bytes that a text of its cells takes beyond its width in columns (a
  // Chinese character, colour): what a line may hold besides its columns.
  std::vector<std::size_t> columnExcessBytes;
  SectionLayout headerPart;
  SectionLayout rowPart;
  SectionLayout footerPart;  // the table has no footer lines: never any blocks
  // The texts that preparing the rows made; the row blocks refer to them and to the raw rows.
  MadeTexts madeTexts;
};

// The pad texts of a column of section: its own, or the section's.
const PadTexts& PadsOfColumn(const SectionSettings& section, std::size_t column);

// Prepares rows under settings and measures every visual line of them and of header_lines,
// which are prepared already. The layout refers into header_lines' texts and rows, which must
// outlive it; its lines and the texts it makes are held in memory.
TableLayout BuildTableLayout(const TableSettings& settings, const LineBlocks& header_lines,
                             const TableRows& rows, std::pmr::memory_resource* memory);

}  // namespace quorvant
