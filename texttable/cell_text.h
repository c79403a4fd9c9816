#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/made_texts.h"
#include "texttable/line_blocks.h"
#include "texttable/table_settings.h"

namespace quorvant {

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
