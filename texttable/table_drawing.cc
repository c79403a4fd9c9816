#include "texttable/table_drawing.h"

#include <algorithm>

#include "textwidth/text_width.h"

namespace quorvant {
namespace {

// unit written times times; nothing when times is 0 or below.
std::string Repeat(std::string_view unit, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += unit;
  return text;
}

// text cut to width when wider, then filled with spaces up to width.
std::string FitToWidth(std::string text, int width) {
  int text_width = TextWidth(text);
  if (text_width > width) {
    text = CutToWidth(text, width);
    text_width = TextWidth(text);
  }
  text.append(static_cast<std::size_t>(std::max(0, width - text_width)), ' ');
  return text;
}

// horizontal repeated to fill run columns exactly.
std::string HorizontalRun(std::string_view horizontal, int run) {
  if (run <= 0) return std::string();
  if (horizontal.empty()) return std::string(static_cast<std::size_t>(run), ' ');
  const int unit = std::max(1, TextWidth(horizontal));
  std::string line = Repeat(horizontal, std::max(1, run / unit));
  const int width = TextWidth(line);
  if (width < run) line += Repeat(horizontal, (run - width) / unit);
  // Copies wider than the run are cut; what is still missing is made up with spaces.
  return FitToWidth(std::move(line), run);
}

// Ends line and writes it in one piece. A line that holds an escape sequence is closed with a
// reset, whatever it ends with already, so that a colour or attribute that a text left on spreads
// neither into the following lines nor into what the terminal shows after the run. The reset
// takes no column, so the frame stays as it is.
void WriteLine(OutputStream& out, std::string& line) {
  if (line.find('\x1b') != std::string::npos) line += "\x1b[0m";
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

}  // namespace

std::string ComposeCell(std::string_view text, int width, std::string_view left_pad,
                        std::string_view right_pad, std::string_view alignment) {
  if (width < 1) return std::string();
  const int left_width = TextWidth(left_pad);
  const int right_width = TextWidth(right_pad);
  std::string content(text);
  int content_width = TextWidth(content);
  const int room = std::max(0, width - left_width - right_width);
  if (content_width > room) {
    content = CutToWidth(content, room);
    content_width = TextWidth(content);
  }
  const int free = std::max(0, width - content_width);
  const std::string_view left_fill = left_pad.empty() ? " " : left_pad;
  const std::string_view right_fill = right_pad.empty() ? " " : right_pad;

  std::string cell;
  if (alignment == "right") {
    cell = Repeat(left_fill, free - right_width);
    cell.append(content).append(right_pad);
  } else if (alignment == "center") {
    const int fills = free - left_width - right_width;
    cell = Repeat(left_fill, fills / 2);
    cell.append(left_pad).append(content).append(right_pad);
    cell += Repeat(right_fill, fills - fills / 2);
  } else {
    cell.append(left_pad).append(content);
    cell += Repeat(right_fill, free - left_width);
  }
  return FitToWidth(std::move(cell), width);
}

void DrawRule(OutputStream& out, const Frame& frame, RuleKind kind,
              const std::vector<int>& widths) {
  const FrameSettings& settings = frame.settings;
  const RuleGlyphs ends = GlyphsForRule(frame.glyphs, kind);
  const int vertical_width = TextWidth(frame.glyphs.vertical);
  std::vector<int> visible;
  for (int width : widths) {
    if (width >= 1) visible.push_back(width);
  }

  std::string line;
  if (IsOn(settings.leftBorder)) line += ends.left;
  for (std::size_t c = 0; c < visible.size(); ++c) {
    // Where an end glyph is wider or narrower than vertical, the run beside it makes up for it.
    int run = visible[c];
    if (c == 0 && IsOn(settings.leftBorder)) run += vertical_width - TextWidth(ends.left);
    const bool last = c + 1 == visible.size();
    if (last && IsOn(settings.rightBorder)) run += vertical_width - TextWidth(ends.right);
    line += HorizontalRun(frame.glyphs.horizontal, run);
    if (!last && IsOn(settings.columnRules)) line += CrossingGlyph(frame.glyphs, ends.junction);
  }
  if (IsOn(settings.rightBorder) && !visible.empty()) line += ends.right;
  WriteLine(out, line);
}

void DrawTextLine(OutputStream& out, const Frame& frame, VisualLine cells,
                  const SectionLayout& section, const std::vector<int>& widths) {
  const FrameSettings& settings = frame.settings;
  std::string line;
  if (IsOn(settings.leftBorder)) line += frame.glyphs.vertical;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] < 1) continue;
    if (c > 0 && IsOn(settings.columnRules) && widths[c - 1] >= 1) line += frame.glyphs.vertical;
    const std::string_view text = c < cells.size() ? std::string_view(cells[c]) : "";
    line += ComposeCell(text, widths[c], section.cellPads[c].left, section.cellPads[c].right,
                        section.cellAlignments[c]);
  }
  if (IsOn(settings.rightBorder)) line += frame.glyphs.vertical;
  WriteLine(out, line);
}

}  // namespace quorvant
