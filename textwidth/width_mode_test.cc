/*
 * Checks DecideWidthMode on environments built in the tests, so the settings of the machine that
 * runs them play no part. Most cases go through ExpectModes, which compares both flags. The tests
 * on overrides, terminals and locales each hold the other inputs fixed, so that a changed flag
 * points to the one input under test.
 */
#include <gtest/gtest.h>

#include "textwidth/text_width.h"

namespace quorvant {
namespace {

struct Case {
  Environment env;
  bool ambiguous_wide;
  bool narrow_box_drawing;
};

void ExpectModes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const WidthMode mode = DecideWidthMode(c.env);
    // Spelled out for the failure message, as the cases share one loop and a bare true or false
    // would not tell which failed.
    std::string env_text;
    for (const auto& [name, value] : c.env) env_text += name + "=" + value + " ";
    EXPECT_EQ(mode.ambiguousWide, c.ambiguous_wide) << env_text;
    EXPECT_EQ(mode.narrowBoxDrawing, c.narrow_box_drawing) << env_text;
  }
}

// The Chinese locale widens only where TERM is absent or not modern, such as "vt220" or "linux".
// Only the case with both a modern terminal and an override that says on sets the second flag.
TEST(WidthModeTest, OutcomesInCommonSettings) {
  ExpectModes({
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "vt220"}}, false, false},
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "xterm-256color"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "xterm-256color"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "screen"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "tmux-256color"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "vt220"}}, true, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "linux"}}, true, false},
      {{{"LANG", "zh_CN.UTF-8"}}, true, false},
      {{{"LANG", "en_SG.UTF-8"}, {"TERM", "vt220"}}, true, false},
      {{{"LANG", "C"}, {"TERM", "vt220"}}, false, false},
      {{{"LANG", "POSIX"}, {"TERM", "vt220"}}, false, false},
      {{{"TERM", "vt220"}}, false, false},
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "vt220"}, {"CELLWIDTH_EASTASIAN", "on"}}, true, false},
      {{{"LANG", "en_US.UTF-8"}, {"TERM", "xterm-256color"}, {"CELLWIDTH_EASTASIAN", "1"}},
       true,
       true},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "vt220"}, {"CELLWIDTH_EASTASIAN", "off"}}, false, false},
      {{{"LANG", "zh_CN.UTF-8"}, {"TERM", "xterm"}, {"CELLWIDTH_EASTASIAN", "no"}}, false, false},
  });
}

TEST(WidthModeTest, OverrideValues) {
  // Wide by its locale, so a false below can come only from the override.
  const Environment cjk_old_terminal = {{"LANG", "zh_TW.Big5"}, {"TERM", "vt220"}};
  struct OverrideCase {
    std::string value;
    bool ambiguous_wide;
  };
  const OverrideCase cases[] = {
      {"TRUE", true}, {"Yes", true}, {"0", false}, {"False", false},
      {"OFF", false}, {" 1", true},  {"2", true},  {"", true},  // no override: the locale decides
  };
  for (const OverrideCase& c : cases) {
    Environment env = cjk_old_terminal;
    // Set on a copy, so no value carries over to the next case.
    env["CELLWIDTH_EASTASIAN"] = c.value;
    EXPECT_EQ(DecideWidthMode(env).ambiguousWide, c.ambiguous_wide) << '"' << c.value << '"';
  }
  // Here neither locale nor override asks for wide. The " 1" that came out true above did so
  // through the locale, as the leading space keeps it from matching "1".
  EXPECT_FALSE(DecideWidthMode({{"CELLWIDTH_EASTASIAN", " 1"}}).ambiguousWide);
}

TEST(WidthModeTest, ModernTerminalSigns) {
  // With the override on, the first flag is true in every case, and the second then shows by
  // itself whether the terminal was taken as modern.
  const Environment forced_on = {{"CELLWIDTH_EASTASIAN", "on"}};
  const auto with = [&](Environment extra) {
    extra.insert(forced_on.begin(), forced_on.end());
    return extra;
  };
  // An empty VTE_VERSION counts as unset. "xterm-mono" is not modern by TERM, yet a non-empty
  // VTE_VERSION makes it so, as that is looked at first. "SCREEN.xterm" shows that TERM is
  // lowercased.
  ExpectModes({
      {with({{"TERM_PROGRAM", "WezTerm"}}), true, true},
      {with({{"TERM_PROGRAM", "Visual Studio Code"}}), true, true},
      {with({{"TERM_PROGRAM", "Apple_Terminal"}}), true, false},
      {with({{"TERM_PROGRAM_WSL", "1"}}), true, true},
      {with({{"VTE_VERSION", "7600"}}), true, true},
      {with({{"ALACRITTY_LOG", "/tmp/a.log"}}), true, true},
      {with({{"VTE_VERSION", ""}}), true, false},
      {with({{"TERM", "xterm-kitty"}}), true, true},
      {with({{"TERM", "rxvt-unicode"}}), true, false},
      {with({{"TERM", "xterm-mono"}}), true, false},
      {with({{"TERM", "xterm-mono"}, {"VTE_VERSION", "1"}}), true, true},
      {with({{"TERM", "SCREEN.xterm"}}), true, true},
  });
}

TEST(WidthModeTest, CjkLocales) {
  const auto locale = [](std::string name, std::string value) {
    // "vt220" is not modern, so the locale decides the first flag; with no override the second
    // stays false.
    return Environment{{"TERM", "vt220"}, {name, value}};
  };
  // "en_HK" is wide by its region and "Chinese_China.936" by the prefix "chi". The last two cases
  // check the order of the variables: an English LC_ALL hides a Chinese LANG, while an empty
  // LC_ALL is passed over and LC_CTYPE comes before LANG.
  ExpectModes({
      {locale("LANG", "ja_JP.UTF-8"), true, false},
      {locale("LANG", "ko_KR.EUC-KR"), true, false},
      {locale("LANG", "kok_IN.UTF-8"), true, false},  // begins with "ko"
      {locale("LANG", "en_HK.UTF-8"), true, false},
      {locale("LANG", "Chinese_China.936"), true, false},
      {locale("LANG", "en_US.UTF-8@zh_cn"), false, false},  // the modifier is cut off
      {locale("LANG", "sr_RS@latin_cn"), false, false},
      {locale("LANG", "de_DE_TW"), true, false},  // any part after the first
      {locale("LANG", "C.UTF-8"), false, false},
      {locale("LC_CTYPE", "zh_CN.UTF-8"), true, false},
      {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, false, false},
      {{{"LC_ALL", ""}, {"LC_CTYPE", "ja_JP"}, {"LANG", "en_US"}}, true, false},
  });
}

}  // namespace
}  // namespace quorvant
