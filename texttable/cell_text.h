#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texttable/made_texts.h"
#include "texttable/table_settings.h"

namespace quorvant {

// One text line across a header or row: one prepared text per cell, referring into the cell
// texts or into the texts that preparing them made.
using VisualLine = std::span<const std::string_view>;

// Appends the cell texts of one header or row to cells as visual lines of column_count texts
// each (column_count >= texts.size()), and returns how many lines it appended: each text
// trimmed, its tabs turned into spaces, label-formatted when the section asks for it, and split
// at line feeds. A cell with fewer lines than another, and every cell beyond texts, is empty in
// the lines beyond its own. No texts give no lines. The lines refer into texts, or into made,
// where a text that differs from its cell is kept: both must outlive them.
std::size_t PrepareCells(std::span<const std::string_view> texts, const SectionSettings& section,
                         const TableSettings& settings, std::size_t column_count,
                         std::vector<std::string_view>& cells, MadeTexts& made);

// Visual lines of lineWidth texts each, held one after another in cells and grouped into
// blocks, one per header or row: line k is cells[k * lineWidth, (k + 1) * lineWidth), and
// block b holds the lines from the end of block b - 1 up to blockEnds[b].
struct LineBlocks {
  std::size_t lineWidth = 0;
  std::vector<std::string_view> cells;
  std::vector<std::size_t> blockEnds;

  std::size_t BlockCount() const { return blockEnds.size(); }
  std::size_t BlockBegin(std::size_t block) const { return block == 0 ? 0 : blockEnds[block - 1]; }
  std::size_t LineCount() const { return blockEnds.empty() ? 0 : blockEnds.back(); }
  VisualLine Line(std::size_t line) const {
    return VisualLine(cells).subspan(line * lineWidth, lineWidth);
  }

  // Prepares texts (at most lineWidth of them) with PrepareCells as a new last block.
  void AddBlock(std::span<const std::string_view> texts, const SectionSettings& section,
                const TableSettings& settings, MadeTexts& made);
};

// The text without the leading and trailing characters that settings' trimWhitespace and
// trimTabs remove. White space alone stops at a tab; tabs alone remove only tabs.
std::string_view TrimCell(std::string_view text, const TableSettings& settings);

// A header label: words joined by single spaces, underscores and most full stops turned into
// spaces, outer white space removed, then upper case.
std::string FormatLabel(std::string_view text);

// The words of text: runs of lower-case letters, upper-case letters, digits and anything else,
// with an acronym split before a following capitalised word. Runs of white space alone and
// lone underscores are dropped. Text that is not valid UTF-8 is one word.
std::vector<std::string> SplitLabelWords(std::string_view text);

}  // namespace quorvant
