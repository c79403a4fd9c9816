#include "texttable/table_drawing.h"

#include <algorithm>

#include "text/terminal_codes.h"
#include "text/utf8.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

// Appends unit times times; nothing when times is 0 or below.
void AppendRepeated(std::pmr::string& line, std::string_view unit, int times) {
  if (times <= 0) return;
  if (unit.size() == 1) {
    line.append(static_cast<std::size_t>(times), unit.front());
    return;
  }
  for (int i = 0; i < times; ++i) line.append(unit);
}

// Cuts what line holds from start on, which measures tail_width, to width when wider, then fills
// it with spaces up to width.
void FitTail(std::pmr::string& line, std::size_t start, int tail_width, int width) {
  if (tail_width > width) {
    const std::string cut = CutToWidth(std::string_view(line).substr(start), width);
    tail_width = TextWidth(cut);
    line.replace(start, std::string::npos, cut);
  }
  if (tail_width < width) line.append(static_cast<std::size_t>(width - tail_width), ' ');
}

// Appends horizontal repeated to fill run columns exactly.
void AppendHorizontalRun(std::pmr::string& line, std::string_view horizontal, int run) {
  if (run <= 0) return;
  if (horizontal.empty()) {
    line.append(static_cast<std::size_t>(run), ' ');
    return;
  }
  const std::size_t start = line.size();
  const int unit = std::max(1, TextWidth(horizontal));
  AppendRepeated(line, horizontal, std::max(1, run / unit));
  const int width = TextWidth(std::string_view(line).substr(start));
  if (width < run) AppendRepeated(line, horizontal, (run - width) / unit);
  // Copies wider than the run are cut; what is still missing is made up with spaces.
  FitTail(line, start, TextWidth(std::string_view(line).substr(start)), run);
}

// Ends line and writes it in one piece. A line that holds an escape sequence is closed with a
// reset, whatever it ends with already, so that a colour or attribute that a text left on spreads
// neither into the following lines nor into what the terminal shows after the run. The reset
// takes no column, so the frame stays as it is.
void WriteLine(OutputStream& out, std::pmr::string& line) {
  if (line.find(kEscape) != std::pmr::string::npos) line += kResetAttributes;
  line += '\n';
  out.Write(line);
}

// The crossing glyph, or a fallback as wide as vertical so the rule stays as wide as the text
// lines below it.
const std::string& CrossingGlyph(const FrameGlyphs& glyphs, const std::string& junction) {
  const int vertical = TextWidth(glyphs.vertical);
  if (TextWidth(junction) == vertical) return junction;
  if (TextWidth(glyphs.cross) == vertical) return glyphs.cross;
  return glyphs.vertical;
}

// Whether text measures the same beside any other such text as alone: TextWidth counts a
// lone control byte 1 but 0 within a longer text, an escape sequence can span two texts, and
// continuation bytes at the start of a text can complete a character that the text before
// leaves unfinished.
bool MeasuresApart(std::string_view text) {
  if (text.empty()) return true;
  const auto first = static_cast<unsigned char>(text.front());
  if (text.size() == 1 && first != '\t' && (first < 0x20 || first == 0x7F)) return false;
  return (first & 0xC0) != 0x80 && text.find(kEscape) == std::string_view::npos;
}

// The most bytes that filling columns with unit may take: a unit a column, and the spaces that
// make up for a unit wider than one column; a unit that may measure nothing where it is repeated
// may come twice as often, and as many spaces besides.
std::size_t FillBytes(std::string_view unit, int columns) {
  const auto count = static_cast<std::size_t>(std::max(0, columns));
  const int unit_width = TextWidth(unit);
  if (MeasuresApart(unit) && unit_width >= 1) {
    return count * unit.size() + static_cast<std::size_t>(unit_width);
  }
  return count * (2 * unit.size() + 1);
}

}  // namespace

CellFormat MakeCellFormat(std::string_view left_pad, std::string_view right_pad,
                          std::string_view alignment) {
  CellFormat format;
  format.leftPad = left_pad;
  format.rightPad = right_pad;
  format.leftFill = left_pad.empty() ? " " : left_pad;
  format.rightFill = right_pad.empty() ? " " : right_pad;
  format.leftPadWidth = TextWidth(left_pad);
  format.rightPadWidth = TextWidth(right_pad);
  format.leftFillWidth = TextWidth(format.leftFill);
  format.rightFillWidth = TextWidth(format.rightFill);
  if (alignment == "right") {
    format.alignment = CellAlignment::kRight;
  } else if (alignment == "center") {
    format.alignment = CellAlignment::kCenter;
  }
  format.measuresApart = MeasuresApart(left_pad) && MeasuresApart(right_pad);
  return format;
}

void AppendCell(std::pmr::string& line, std::string_view text, int width,
                const CellFormat& format) {
  if (width < 1) return;
  // Printable ASCII, nearly every cell, measures its bytes, alone or beside any text.
  bool ascii = IsPrintableAscii(text);
  int text_width = ascii ? static_cast<int>(text.size()) : TextWidth(text);
  const int room = std::max(0, width - format.leftPadWidth - format.rightPadWidth);
  std::string cut;
  if (text_width > room) {
    cut = CutToWidth(text, room);
    text = cut;
    ascii = IsPrintableAscii(text);
    text_width = TextWidth(text);
  }
  const int free = std::max(0, width - text_width);
  int left_fills = 0;
  int right_fills = 0;
  switch (format.alignment) {
    case CellAlignment::kRight:
      left_fills = free - format.rightPadWidth;
      break;
    case CellAlignment::kCenter:
      left_fills = (free - format.leftPadWidth - format.rightPadWidth) / 2;
      right_fills = free - format.leftPadWidth - format.rightPadWidth - left_fills;
      break;
    case CellAlignment::kLeft:
      right_fills = free - format.leftPadWidth;
      break;
  }
  // Left-aligned text has the right pad's place filled, right-aligned text the left pad's.
  const bool left_pad = format.alignment != CellAlignment::kRight;
  const bool right_pad = format.alignment != CellAlignment::kLeft;
  const std::size_t start = line.size();
  if (left_fills > 0) AppendRepeated(line, format.leftFill, left_fills);
  if (left_pad) line.append(format.leftPad);
  line.append(text);
  if (right_pad) line.append(format.rightPad);
  if (right_fills > 0) AppendRepeated(line, format.rightFill, right_fills);

  int cell_width = 0;
  if (format.measuresApart && (ascii || MeasuresApart(text))) {
    cell_width = std::max(0, left_fills) * format.leftFillWidth +
                 (left_pad ? format.leftPadWidth : 0) + text_width +
                 (right_pad ? format.rightPadWidth : 0) +
                 std::max(0, right_fills) * format.rightFillWidth;
  } else {
    cell_width = TextWidth(std::string_view(line).substr(start));
  }
  FitTail(line, start, cell_width, width);
}

std::vector<CellFormat> CellFormatsOf(const SectionLayout& section) {
  std::vector<CellFormat> formats;
  for (std::size_t c = 0; c < section.cellPads.size(); ++c) {
    formats.push_back(MakeCellFormat(section.cellPads[c].left, section.cellPads[c].right,
                                     section.cellAlignments[c]));
  }
  return formats;
}

std::size_t LineFixedBytes(const FrameGlyphs& glyphs, const SectionSettings& section,
                           std::size_t column_count) {
  std::size_t bytes = FrameBytes(glyphs, column_count);
  for (std::size_t c = 0; c < column_count; ++c) {
    const PadTexts& pads = PadsOfColumn(section, c);
    bytes += pads.left.size() + pads.right.size();
  }
  return bytes;
}

std::size_t LongestLineBytes(const TableLayout& layout, const Frame& frame) {
  const FrameGlyphs& glyphs = frame.glyphs;
  const std::vector<int>& widths = layout.columnWidths;
  // The frame's glyphs, a reset and a line feed.
  std::size_t bytes = FrameBytes(glyphs, widths.size()) + kResetAttributes.size() + 1;
  // A rule's run may be longer than its column by as much as the glyphs at its ends fall short.
  const int slack = TextWidth(glyphs.vertical);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    std::size_t cell = FillBytes(glyphs.horizontal, widths[c] + slack);
    for (const SectionLayout* part : {&layout.headerPart, &layout.rowPart}) {
      const PadTexts& pads = part->cellPads[c];
      const CellFormat format = MakeCellFormat(pads.left, pads.right, "left");
      const std::size_t fill =
          std::max(FillBytes(format.leftFill, widths[c]), FillBytes(format.rightFill, widths[c]));
      cell =
          std::max(cell, fill + layout.columnExcessBytes[c] + pads.left.size() + pads.right.size());
    }
    bytes += cell;
  }
  return bytes;
}

void LineDrawer::DrawRule(RuleKind kind, const std::vector<int>& widths) {
  const FrameSettings& settings = frame_.settings;
  const FrameGlyphs& glyphs = frame_.glyphs;
  const RuleGlyphs ends = GlyphsForRule(glyphs, kind);
  const int vertical_width = TextWidth(glyphs.vertical);
  std::vector<int> visible;
  for (int width : widths) {
    if (width >= 1) visible.push_back(width);
  }

  std::pmr::string& line = line_;
  line.clear();
  if (IsOn(settings.leftBorder)) line += ends.left;
  for (std::size_t c = 0; c < visible.size(); ++c) {
    // Where an end glyph is wider or narrower than vertical, the run beside it makes up for it.
    int run = visible[c];
    if (c == 0 && IsOn(settings.leftBorder)) run += vertical_width - TextWidth(ends.left);
    const bool last = c + 1 == visible.size();
    if (last && IsOn(settings.rightBorder)) run += vertical_width - TextWidth(ends.right);
    AppendHorizontalRun(line, glyphs.horizontal, run);
    if (!last && IsOn(settings.columnRules)) line += CrossingGlyph(glyphs, ends.junction);
  }
  if (IsOn(settings.rightBorder) && !visible.empty()) line += ends.right;
  WriteLine(out_, line);
}

void LineDrawer::DrawTextLine(VisualLine cells, const std::vector<CellFormat>& formats,
                              const std::vector<int>& widths) {
  const FrameSettings& settings = frame_.settings;
  line_.clear();
  if (IsOn(settings.leftBorder)) line_ += frame_.glyphs.vertical;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] < 1) continue;
    if (c > 0 && IsOn(settings.columnRules) && widths[c - 1] >= 1) line_ += frame_.glyphs.vertical;
    AppendCell(line_, c < cells.size() ? cells[c] : std::string_view(), widths[c], formats[c]);
  }
  if (IsOn(settings.rightBorder)) line_ += frame_.glyphs.vertical;
  WriteLine(out_, line_);
}

}  // namespace quorvant
