#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"
#include "texttable/cell_text.h"
#include "texttable/frame.h"
#include "texttable/table_layout.h"

namespace quorvant {

enum class CellAlignment { kLeft, kRight, kCenter };

// How the cells of one column are padded, filled and aligned, measured once for all its lines.
// The texts are views: what they refer to must outlive the format.
struct CellFormat {
  std::string_view leftPad;
  std::string_view rightPad;
  std::string_view leftFill;  // the unit that fills on the left: leftPad, or a space when empty
  std::string_view rightFill;
  int leftPadWidth = 0;
  int rightPadWidth = 0;
  int leftFillWidth = 0;
  int rightFillWidth = 0;
  CellAlignment alignment = CellAlignment::kLeft;
  // Whether pads and fills measure the same beside any text that does (see AppendCell), so
  // that a cell's width is the sum of its parts'.
  bool measuresApart = false;
};

// The format of a column with these pad texts and alignment ("left", "right" or "center";
// anything else is left).
CellFormat MakeCellFormat(std::string_view left_pad, std::string_view right_pad,
                          std::string_view alignment);

// Appends text to line between the format's pad texts, aligned and filled or cut to exactly
// width terminal columns; nothing when width is below 1.
void AppendCell(std::pmr::string& line, std::string_view text, int width, const CellFormat& format);

// The formats of the columns of section.
std::vector<CellFormat> CellFormatsOf(const SectionLayout& section);

// The bytes that a text line of column_count cells of section takes besides what the cells show
// and the fills that pad them to their columns' widths: the frame's glyphs and the cells' pad
// texts.
std::size_t LineFixedBytes(const FrameGlyphs& glyphs, const SectionSettings& section,
                           std::size_t column_count);

// The most bytes that a line of the table laid out as layout may take when drawn with frame, its
// reset and line feed included.
std::size_t LongestLineBytes(const TableLayout& layout, const Frame& frame);

// Writes the lines of a table, each in one write, composing every line in one buffer that the
// next line reuses: a table's lines cost no allocation each, and a very wide table holds one
// line at a time.
class LineDrawer {
 public:
  // out and frame must outlive the drawer; the line is composed in memory.
  LineDrawer(OutputStream& out, const Frame& frame, std::pmr::memory_resource* memory)
      : out_(out), frame_(frame), line_(memory) {}

  // Takes the room for lines of up to line_bytes at once, so that drawing, once it has written a
  // line, takes no more memory.
  void Reserve(std::size_t line_bytes) { line_.reserve(line_bytes); }

  // Writes the rule of kind across columns of widths (pad texts included).
  void DrawRule(RuleKind kind, const std::vector<int>& widths);

  // Writes one visual line, its cells fitted to widths with the columns' formats (one for each
  // width); a cell that cells lacks is empty.
  void DrawTextLine(VisualLine cells, const std::vector<CellFormat>& formats,
                    const std::vector<int>& widths);

 private:
  OutputStream& out_;
  const Frame& frame_;
  std::pmr::string line_;
};

}  // namespace quorvant
