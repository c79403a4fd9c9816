#pragma once

#include <cstddef>
#include <string>

#include "texttable/table_settings.h"

namespace quorvant {

// The characters a frame is drawn with. A glyph may be empty; its width is its TextWidth.
struct FrameGlyphs {
  std::string name;
  std::string horizontal;  // repeated along a rule
  std::string vertical;    // at both edges of a text line and between two cells
  std::string cross;       // where a middle rule meets a column boundary; the crossings' fallback
  std::string topLeftCorner;
  std::string topJunction;
  std::string topRightCorner;
  std::string leftJunction;   // left end of a middle rule
  std::string rightJunction;  // right end of a middle rule
  std::string bottomLeftCorner;
  std::string bottomJunction;
  std::string bottomRightCorner;

  bool operator==(const FrameGlyphs&) const = default;
};

// A numbered, named set of glyphs.
struct FrameStyle {
  int number;
  FrameGlyphs glyphs;
};

// The glyphs of style number: 1 "ascii", 2 "light"; 0 and any other number give "nothing",
// whose glyphs are all empty.
FrameGlyphs GlyphsForStyle(int number);

// Which borders and rules are drawn; each acts only when on.
struct FrameSettings {
  SettingToggle leftBorder = SettingToggle::kUnset;
  SettingToggle rightBorder = SettingToggle::kUnset;
  SettingToggle topBorder = SettingToggle::kUnset;
  SettingToggle bottomBorder = SettingToggle::kUnset;
  SettingToggle topRule = SettingToggle::kUnset;
  SettingToggle bottomRule = SettingToggle::kUnset;
  SettingToggle headerRule = SettingToggle::kUnset;
  SettingToggle footerRule = SettingToggle::kUnset;
  SettingToggle rowRules = SettingToggle::kUnset;
  SettingToggle columnRules = SettingToggle::kUnset;

  bool operator==(const FrameSettings&) const = default;
};

// Every border and rule on except the rules between rows.
FrameSettings DefaultFrameSettings();

// The defaults with every field that update sets (on or off) taken from update: an unset
// toggle keeps its default, the opposite of the table settings' MergeOntoDefaults
// (table_settings.h). A frame update names only what it changes, so FrameSettings{}, which the
// quote report passes with its glyphs, draws every border and rule the defaults draw.
FrameSettings MergeOntoDefaults(const FrameSettings& update);

// What a table's frame is drawn with.
struct Frame {
  FrameSettings settings;
  FrameGlyphs glyphs;
};

enum class RuleKind { kTop, kHeader, kRow, kBottom };

// The glyphs at the left end, at the column crossings and at the right end of a rule.
struct RuleGlyphs {
  const std::string& left;
  const std::string& junction;
  const std::string& right;
};

RuleGlyphs GlyphsForRule(const FrameGlyphs& glyphs, RuleKind kind);

// The most bytes that glyphs add to a line of column_count cells, rule or text line: a glyph at
// each end and between two cells, each counted as long as the longest glyph.
std::size_t FrameBytes(const FrameGlyphs& glyphs, std::size_t column_count);

}  // namespace quorvant
