#pragma once

#include <cstddef>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texttable/table_settings.h"
#include "textwidth/made_texts.h"

namespace quorvant {

// One text line across a header or row: one prepared text per cell, referring into the cell
// texts or into the texts that preparing them made.
using VisualLine = std::span<const std::string_view>;

// Visual lines of lineWidth texts each, grouped into blocks, one per header or row: block b holds
// the lines from the end of block b - 1 up to blockEnds[b]. A line that preparing leaves as it was
// given refers to the texts given; the texts of the others are held here. Lines and texts are held
// in chunks of a few thousand lines that never move or grow once made, so that adding lines never
// copies those before, whatever number of lines a row turns out to have.
class LineBlocks {
 public:
  std::size_t lineWidth = 0;
  std::pmr::vector<std::size_t> blockEnds;

  std::size_t BlockCount() const { return blockEnds.size(); }
  std::size_t BlockBegin(std::size_t block) const { return block == 0 ? 0 : blockEnds[block - 1]; }
  std::size_t LineCount() const { return line_count_; }
  VisualLine Line(std::size_t line) const { return lines_[line / kChunkLines][line % kChunkLines]; }
  // Appends a line of lineWidth empty texts, whose texts SetText sets.
  void AddLine();
  void SetText(std::size_t line, std::size_t cell, std::string_view text);

  // Prepares texts (at most lineWidth of them) with PrepareCells as a new last block.
  void AddBlock(std::span<const std::string_view> texts, const SectionSettings& section,
                const TableSettings& settings, MadeTexts& made);
  // Appends texts, lineWidth of them, as a block of one line that refers to them: they must
  // outlive the lines.
  void AddLineAsIs(VisualLine texts);

 private:
  static constexpr std::size_t kChunkLines = 2048;

  void Append(VisualLine line);

  // Each chunk is given room for kChunkLines lines when it is made, and never grows beyond it.
  std::pmr::vector<std::pmr::vector<VisualLine>> lines_;
  std::size_t line_count_ = 0;
  // The texts of the lines that AddLine made, in chunks alike.
  std::pmr::vector<std::pmr::vector<std::string_view>> texts_;
};

// Whether preparing texts with PrepareCells would give them back as one line, unchanged.
bool PreparesAsTheyAre(std::span<const std::string_view> texts, const SectionSettings& section,
                       const TableSettings& settings);

// Appends the cell texts of one header or row to lines as visual lines of lines.lineWidth texts
// each (at least texts.size()), and returns how many lines it appended: each text trimmed, its
// tabs turned into spaces, label-formatted when the section asks for it, and split at line feeds.
// A cell with fewer lines than another, and every cell beyond texts, is empty in the lines beyond
// its own. No texts give no lines. The lines refer into texts, or into made, where a text that
// differs from its cell is kept: both must outlive them.
std::size_t PrepareCells(std::span<const std::string_view> texts, const SectionSettings& section,
                         const TableSettings& settings, LineBlocks& lines, MadeTexts& made);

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
