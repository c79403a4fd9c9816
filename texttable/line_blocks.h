#pragma once

#include <cstddef>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

#include "text/made_texts.h"
#include "texttable/table_settings.h"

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
  // The lines, their texts and the blocks' ends are held in memory.
  explicit LineBlocks(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : blockEnds(memory), lines_(memory), texts_(memory) {}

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

}  // namespace quorvant
