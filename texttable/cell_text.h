#pragma once

#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "texttable/table_settings.h"

namespace quorvant {

// One text line across a header or row: one prepared text per cell, referring into the cell
// texts or into the texts that preparing them made.
using VisualLine = std::vector<std::string_view>;

// The texts that preparation makes anew (where tabs become spaces or a label is formatted). A
// deque, so that a text stays where it is while more are added.
using MadeTexts = std::deque<std::string>;

// The cell texts of one header or row as visual lines: each text trimmed, its tabs turned into
// spaces, label-formatted when the section asks for it, and split at line feeds. A cell with
// fewer lines than another is empty in the lines beyond its own. No texts give no lines. The
// lines refer into texts, or into made, where a text that differs from its cell is kept: both
// must outlive them.
std::vector<VisualLine> PrepareCells(std::span<const std::string> texts,
                                     const SectionSettings& section, const TableSettings& settings,
                                     MadeTexts& made);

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
