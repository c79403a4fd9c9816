#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"
#include "texttable/cell_text.h"
#include "texttable/frame.h"
#include "texttable/table_layout.h"

namespace quorvant {

// text between its pad texts, aligned ("left", "right" or "center"; anything else is left)
// and filled or cut to exactly width terminal columns. Empty when width is below 1.
std::string ComposeCell(std::string_view text, int width, std::string_view left_pad,
                        std::string_view right_pad, std::string_view alignment);

// Writes the rule of kind across columns of widths (pad texts included) as one line.
void DrawRule(OutputStream& out, const Frame& frame, RuleKind kind, const std::vector<int>& widths);

// Writes one visual line of section as one line; a cell that cells lacks is empty.
void DrawTextLine(OutputStream& out, const Frame& frame, VisualLine cells,
                  const SectionLayout& section, const std::vector<int>& widths);

}  // namespace quorvant
