/*
 * Checks the glyph sets by style number, the joints picked for each kind of rule, and the merging
 * of a partial update onto the default toggles. Whole structs are compared where possible, so a
 * wrong value in any field shows up.
 */
#include "texttable/frame.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(FrameStyleTest, AsciiUsesPlusAtEveryJointAndLightUsesBoxDrawing) {
  const FrameGlyphs ascii = GlyphsForStyle(1);
  EXPECT_EQ(ascii.name, "ascii");
  EXPECT_EQ(ascii.horizontal, "-");
  EXPECT_EQ(ascii.vertical, "|");
  for (const std::string* joint :
       {&ascii.cross, &ascii.topLeftCorner, &ascii.topJunction, &ascii.topRightCorner,
        &ascii.leftJunction, &ascii.rightJunction, &ascii.bottomLeftCorner, &ascii.bottomJunction,
        &ascii.bottomRightCorner}) {
    EXPECT_EQ(*joint, "+");
  }
  const FrameGlyphs light = GlyphsForStyle(2);
  EXPECT_EQ(light.name, "light");
  // Joining the glyphs checks several at once, and a swapped pair would change the string.
  EXPECT_EQ(light.horizontal + light.vertical + light.cross, "─│┼");
  EXPECT_EQ(light.topLeftCorner + light.topJunction + light.topRightCorner, "┌┬┐");
  EXPECT_EQ(light.leftJunction + light.rightJunction, "├┤");
  EXPECT_EQ(light.bottomLeftCorner + light.bottomJunction + light.bottomRightCorner, "└┴┘");
}

TEST(FrameStyleTest, UnknownNumbersGiveNothing) {
  // A default FrameGlyphs has only empty strings, so after naming it the comparison demands that
  // every glyph be empty.
  FrameGlyphs nothing;
  nothing.name = "nothing";
  for (const int number : {0, -1, -2, 3, 44, 1000}) EXPECT_EQ(GlyphsForStyle(number), nothing);
}

TEST(FrameSettingsTest, UnsetFieldsKeepTheDefaultsAndSetOnesReplaceThem) {
  EXPECT_EQ(MergeOntoDefaults(FrameSettings{}), DefaultFrameSettings());
  EXPECT_EQ(DefaultFrameSettings().rowRules, SettingToggle::kOff);

  // One toggle goes from on to off and the other from off to on, so a merge that favoured either
  // value would fail.
  FrameSettings update;
  update.leftBorder = SettingToggle::kOff;
  update.rowRules = SettingToggle::kOn;
  FrameSettings expected = DefaultFrameSettings();
  expected.leftBorder = SettingToggle::kOff;
  expected.rowRules = SettingToggle::kOn;
  EXPECT_EQ(MergeOntoDefaults(update), expected);
}

TEST(FrameStyleTest, EachRuleKindHasItsEndsAndCrossings) {
  const FrameGlyphs light = GlyphsForStyle(2);
  const auto joined = [&](RuleKind kind) {
    // The references in rule point into light, which outlives the call; the joined string is a new
    // one.
    const RuleGlyphs rule = GlyphsForRule(light, kind);
    return rule.left + rule.junction + rule.right;
  };
  EXPECT_EQ(joined(RuleKind::kTop), "┌┬┐");
  EXPECT_EQ(joined(RuleKind::kHeader), "├┼┤");
  EXPECT_EQ(joined(RuleKind::kRow), "├┼┤");
  EXPECT_EQ(joined(RuleKind::kBottom), "└┴┘");
}

}  // namespace
}  // namespace quorvant
