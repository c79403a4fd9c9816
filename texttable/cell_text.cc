#include "texttable/cell_text.h"

#include <algorithm>
#include <optional>

#include "text/char_data.h"
#include "text/string_util.h"
#include "text/utf8.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

std::u32string DecodeAll(std::string_view text) {
  std::u32string code_points;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    code_points.push_back(decoded.code_point);
    pos += decoded.length;
  }
  return code_points;
}

// text with every tab replaced by spaces, kept in made: sized first, then written in place.
std::string_view ReplaceTabs(std::string_view text, MadeTexts& made) {
  const auto spaces = static_cast<std::size_t>(TabStopWidth());
  const auto tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t'));
  return made.Add(text.size() + tabs * spaces - tabs, [&](std::pmr::string& replaced) {
    for (const char c : text) {
      if (c == '\t') {
        replaced.append(spaces, ' ');
      } else {
        replaced += c;
      }
    }
  });
}

bool IsAllWhiteSpace(std::string_view text) { return TrimCodePoints(text, IsWhiteSpace).empty(); }

bool IsDigitOrSpace(char32_t code_point) {
  return code_point == U' ' || (code_point >= U'0' && code_point <= U'9');
}

// A run of characters of one letter class, as the byte range [begin, end) of the text.
struct LabelRun {
  std::size_t begin;
  std::size_t end;
};

std::vector<LabelRun> SplitIntoRuns(std::string_view text) {
  std::vector<LabelRun> runs;
  // Unset differs from every class, so the first character opens a run and runs.back() below
  // exists.
  std::optional<LetterClass> run_class;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    const LetterClass letter_class = LetterClassOf(decoded.code_point);
    if (letter_class != run_class) {
      runs.push_back({pos, pos});
      run_class = letter_class;
    }
    pos += decoded.length;
    runs.back().end = pos;
  }
  return runs;
}

// The bounds check matters because SplitLabelWords can empty a run: in "Parser" the run "P" gives
// its only letter to "arser".
bool BeginsWith(std::string_view text, const LabelRun& run, LetterClass letter_class) {
  return run.begin < run.end &&
         LetterClassOf(DecodeUtf8(text, run.begin).code_point) == letter_class;
}

}  // namespace

std::string_view TrimCell(std::string_view text, const TableSettings& settings) {
  const bool white_space = IsOn(settings.trimWhitespace);
  const bool tabs = IsOn(settings.trimTabs);
  if (!white_space && !tabs) return text;
  const auto removable = [&](char32_t code_point) {
    // Tabs are decided first, so trimWhitespace alone turns " \tx" into "\tx" and stops there.
    if (code_point == U'\t') return tabs;
    return white_space && IsWhiteSpace(code_point);
  };
  return TrimCodePoints(text, removable);
}

std::vector<std::string> SplitLabelWords(std::string_view text) {
  if (!IsValidUtf8(text)) return {std::string(text)};
  std::vector<LabelRun> runs = SplitIntoRuns(text);
  // An acronym followed by a capitalised word gives up its last capital to that word.
  for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
    // "HTMLParser" starts as "HTMLP" and "arser"; moving the shared boundary from 5 to 4 gives
    // "HTML" and "Parser".
    if (BeginsWith(text, runs[k], LetterClass::kUpper) &&
        BeginsWith(text, runs[k + 1], LetterClass::kLower)) {
      // A capital may take several bytes, as É does, so step back over continuation bytes to its
      // lead byte.
      std::size_t last = runs[k].end - 1;
      while ((static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
      runs[k].end = last;
      runs[k + 1].begin = last;
    }
  }
  std::vector<std::string> words;
  for (const LabelRun& run : runs) {
    const std::string_view word = text.substr(run.begin, run.end - run.begin);
    if (word.empty() || word == "_" || IsAllWhiteSpace(word)) continue;
    words.emplace_back(word);
  }
  return words;
}

std::string FormatLabel(std::string_view text) {
  std::string joined;
  for (const std::string& word : SplitLabelWords(text)) {
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  std::u32string label = DecodeAll(joined);
  // Left to right, so the character before is already rewritten and the one after is not.
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == U'_') {
      label[i] = U' ';
    } else if (label[i] == U'.') {
      // The text's edges count as numbers here. "v1.5" arrives as "v 1 . 5", so its stop has a
      // space on both sides and stays.
      const bool between_numbers = (i == 0 || IsDigitOrSpace(label[i - 1])) &&
                                   (i + 1 == label.size() || IsDigitOrSpace(label[i + 1]));
      if (!between_numbers) label[i] = U' ';
    }
  }
  const auto first = std::find_if_not(label.begin(), label.end(), IsWhiteSpace);
  // base() points just past the last character kept. If all are white space, first is the end and
  // last the beginning, which the check below must catch before the loop.
  const auto last = std::find_if_not(label.rbegin(), label.rend(), IsWhiteSpace).base();
  // A label of nothing but spaces and punctuation turned into spaces keeps one space.
  if (first >= last) return joined.empty() ? "" : " ";
  std::string formatted;
  for (auto it = first; it != last; ++it) AppendUtf8(formatted, SimpleUpperCase(*it));
  return formatted;
}

std::size_t PrepareCells(std::span<const std::string_view> texts, const SectionSettings& section,
                         const TableSettings& settings, LineBlocks& lines, MadeTexts& made) {
  const std::size_t first_line = lines.LineCount();
  std::size_t line_count = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string_view text = TrimCell(texts[i], settings);
    if (text.find('\t') != std::string_view::npos) text = ReplaceTabs(text, made);
    if (IsOn(section.formatLabels)) text = made.Add({FormatLabel(text)});
    // The table draws no limit-driven wrapping: whatever maxTableWidth, contentWidthLimit and
    // wrapMode say, every cell line stays whole.
    // Line k of the cell goes to visual line k; a carriage return is no separator.
    for (std::size_t k = 0, start = 0;; ++k) {
      const std::size_t end = text.find('\n', start);
      if (k == line_count) {
        lines.AddLine();
        ++line_count;
      }
      lines.SetText(first_line + k, i, text.substr(start, end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }
  return line_count;
}

bool PreparesAsTheyAre(std::span<const std::string_view> texts, const SectionSettings& section,
                       const TableSettings& settings) {
  if (IsOn(section.formatLabels)) return false;
  return std::all_of(texts.begin(), texts.end(), [&](std::string_view text) {
    // One pass over the bytes: find_first_of would look each of them up in the set.
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n'; }) &&
           TrimCell(text, settings).size() == text.size();
  });
}

}  // namespace quorvant
