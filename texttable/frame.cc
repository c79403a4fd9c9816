/*
 * Supplies the glyph sets that frames are drawn with and the settings that say which borders and
 * rules appear. A style is looked up by number and copied out, and a partial settings update is
 * completed from the defaults. For each rule the glyph set is narrowed to the three glyphs of its
 * kind, and FrameBytes bounds what the frame adds to a line.
 */
#include "texttable/frame.h"

#include <algorithm>
#include <array>

namespace quorvant {
namespace {

FrameGlyphs UniformGlyphs(std::string name, std::string horizontal, std::string vertical,
                          const std::string& joint) {
  return {.name = std::move(name),
          .horizontal = std::move(horizontal),
          .vertical = std::move(vertical),
          .cross = joint,
          .topLeftCorner = joint,
          .topJunction = joint,
          .topRightCorner = joint,
          .leftJunction = joint,
          .rightJunction = joint,
          .bottomLeftCorner = joint,
          .bottomJunction = joint,
          .bottomRightCorner = joint};
}

const std::array<FrameStyle, 2>& KnownStyles() {
  // Built on the first call and kept until the program ends, so the reference returned stays
  // valid.
  static const std::array<FrameStyle, 2> styles = {
      FrameStyle{1, UniformGlyphs("ascii", "-", "|", "+")},
      FrameStyle{2,
                 {.name = "light",
                  .horizontal = "─",
                  .vertical = "│",
                  .cross = "┼",
                  .topLeftCorner = "┌",
                  .topJunction = "┬",
                  .topRightCorner = "┐",
                  .leftJunction = "├",
                  .rightJunction = "┤",
                  .bottomLeftCorner = "└",
                  .bottomJunction = "┴",
                  .bottomRightCorner = "┘"}},
  };
  return styles;
}

// Only kUnset falls back to the default: an explicit kOff replaces a default of kOn, and kOn for
// rowRules replaces its default kOff.
SettingToggle Merge(SettingToggle default_value, SettingToggle update) {
  return update == SettingToggle::kUnset ? default_value : update;
}

}  // namespace

FrameGlyphs GlyphsForStyle(int number) {
  const auto& styles = KnownStyles();
  const auto style = std::find_if(styles.begin(), styles.end(),
                                  [number](const FrameStyle& s) { return s.number == number; });
  // An unknown number is no error: rules drawn with its empty glyphs become runs of spaces.
  if (style == styles.end()) return UniformGlyphs("nothing", "", "", "");
  return style->glyphs;
}

FrameSettings DefaultFrameSettings() {
  constexpr SettingToggle on = SettingToggle::kOn;
  return {.leftBorder = on,
          .rightBorder = on,
          .topBorder = on,
          .bottomBorder = on,
          .topRule = on,
          .bottomRule = on,
          .headerRule = on,
          .footerRule = on,
          .rowRules = SettingToggle::kOff,
          .columnRules = on};
}

FrameSettings MergeOntoDefaults(const FrameSettings& update) {
  const FrameSettings defaults = DefaultFrameSettings();
  // A field left out here would stay kUnset in the result and so not be drawn, whatever update
  // says.
  return {.leftBorder = Merge(defaults.leftBorder, update.leftBorder),
          .rightBorder = Merge(defaults.rightBorder, update.rightBorder),
          .topBorder = Merge(defaults.topBorder, update.topBorder),
          .bottomBorder = Merge(defaults.bottomBorder, update.bottomBorder),
          .topRule = Merge(defaults.topRule, update.topRule),
          .bottomRule = Merge(defaults.bottomRule, update.bottomRule),
          .headerRule = Merge(defaults.headerRule, update.headerRule),
          .footerRule = Merge(defaults.footerRule, update.footerRule),
          .rowRules = Merge(defaults.rowRules, update.rowRules),
          .columnRules = Merge(defaults.columnRules, update.columnRules)};
}

// The result holds references into glyphs, which must outlive it; a copy of the result does not
// extend their life.
RuleGlyphs GlyphsForRule(const FrameGlyphs& glyphs, RuleKind kind) {
  switch (kind) {
    case RuleKind::kTop:
      return {glyphs.topLeftCorner, glyphs.topJunction, glyphs.topRightCorner};
    case RuleKind::kBottom:
      return {glyphs.bottomLeftCorner, glyphs.bottomJunction, glyphs.bottomRightCorner};
    case RuleKind::kHeader:
    case RuleKind::kRow:
      break;
  }
  return {glyphs.leftJunction, glyphs.cross, glyphs.rightJunction};
}

std::size_t FrameBytes(const FrameGlyphs& glyphs, std::size_t column_count) {
  // The horizontal glyph is left out because LongestLineBytes counts it for each column.
  std::size_t glyph_bytes = 0;
  for (const std::string* glyph :
       {&glyphs.vertical, &glyphs.cross, &glyphs.topLeftCorner, &glyphs.topJunction,
        &glyphs.topRightCorner, &glyphs.leftJunction, &glyphs.rightJunction,
        &glyphs.bottomLeftCorner, &glyphs.bottomJunction, &glyphs.bottomRightCorner}) {
    glyph_bytes = std::max(glyph_bytes, glyph->size());
  }
  // Counts bytes, not terminal columns: three cells take four glyphs, so the light style's
  // three-byte UTF-8 glyphs give 4 * 3 = 12, and the ascii style gives 4.
  return (column_count + 1) * glyph_bytes;
}

}  // namespace quorvant
