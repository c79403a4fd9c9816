/*
 * Stores lines in chunks and closes each block by recording the line count reached, whether its
 * texts are the caller's or held here.
 */
#include "texttable/line_blocks.h"

#include "texttable/cell_text.h"

namespace quorvant {

void LineBlocks::Append(VisualLine line) {
  if (line_count_ % kChunkLines == 0) lines_.emplace_back().reserve(kChunkLines);
  lines_.back().push_back(line);
  ++line_count_;
}

void LineBlocks::AddLine() {
  // Checked before the resize below: growing past the reserved room would move the texts and leave
  // the spans of earlier lines dangling.
  if (texts_.empty() || texts_.back().capacity() - texts_.back().size() < lineWidth) {
    texts_.emplace_back().reserve(kChunkLines * lineWidth);
  }
  std::pmr::vector<std::string_view>& chunk = texts_.back();
  chunk.resize(chunk.size() + lineWidth);
  Append(VisualLine(chunk).last(lineWidth));
}

void LineBlocks::SetText(std::size_t line, std::size_t cell, std::string_view text) {
  // A line that AddLine made lies in a chunk of this object's own, which it may write.
  const_cast<std::string_view&>(Line(line)[cell]) = text;
}

void LineBlocks::AddLineAsIs(VisualLine texts) {
  Append(texts);
  blockEnds.push_back(LineCount());
}

void LineBlocks::AddBlock(std::span<const std::string_view> texts, const SectionSettings& section,
                          const TableSettings& settings, MadeTexts& made) {
  PrepareCells(texts, section, settings, *this, made);
  blockEnds.push_back(LineCount());
}

}  // namespace quorvant
