/*
 * Works out from environment variables alone how many columns ambiguous and box-drawing code
 * points count. A recognised CELLWIDTH_EASTASIAN value settles the ambiguous width; otherwise they
 * are wide only when the terminal is not a modern one and the locale is a CJK one. Nothing is
 * remembered between calls.
 */
#include <optional>
#include <string_view>

#include "text/string_util.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

// Entries must be lower case: callers lowercase the variable's value and IsOneOf compares whole
// strings exactly.
constexpr std::string_view kModernTerminals[] = {
    "vscode",
    "visual studio code",
    "iterm.app",
    "iterm2",
    "windows terminal",
    "windowsterminal",
    "alacritty",
    "kitty",
    "hyper",
    "tabby",
    "terminus",
    "fluentterminal",
    "warp",
    "ghostty",
    "rio",
    "jetbrains-jediterm",
    "xterm-kitty",
    "xterm-ghostty",
    "wezterm",
};

constexpr std::string_view kCjkLanguages[] = {"zh",  "ja",  "ko",      "chi",      "zho",
                                              "jpn", "kor", "chinese", "japanese", "korean"};
constexpr std::string_view kCjkRegions[] = {"cn", "tw", "hk", "mo", "jp", "kr", "kp", "sg"};

template <std::size_t N>
bool IsOneOf(std::string_view text, const std::string_view (&names)[N]) {
  for (std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

// CELLWIDTH_EASTASIAN, when it says on or off.
std::optional<bool> EastAsianOverride(const Environment& env) {
  const std::string value = AsciiLowercase(ValueOf(env, "CELLWIDTH_EASTASIAN"));
  if (value == "0" || value == "off" || value == "false" || value == "no") return false;
  if (value == "1" || value == "on" || value == "true" || value == "yes") return true;
  return std::nullopt;
}

bool IsModernTerminal(const Environment& env) {
  if (IsOneOf(AsciiLowercase(ValueOf(env, "TERM_PROGRAM")), kModernTerminals)) return true;
  for (std::string_view name : {"TERM_PROGRAM_WSL", "VTE_VERSION", "ALACRITTY_LOG"}) {
    if (!ValueOf(env, name).empty()) return true;
  }
  const std::string term = AsciiLowercase(ValueOf(env, "TERM"));
  // Listed names must match in full, while the others may stand anywhere, so "xterm-256color"
  // counts as modern.
  return IsOneOf(term, kModernTerminals) ||
         (Contains(term, "xterm") && !Contains(term, "xterm-mono")) || Contains(term, "screen") ||
         Contains(term, "tmux");
}

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
std::string_view LocaleOf(const Environment& env) {
  for (std::string_view name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    // An empty value passes to the next name, but "C" in LC_ALL ends the search, whatever LANG
    // says.
    if (const std::string_view value = ValueOf(env, name); !value.empty()) return value;
  }
  return {};
}

bool IsCjkLocale(const Environment& env) {
  std::string_view locale = LocaleOf(env);
  if (locale.empty() || locale == "C" || locale == "POSIX") return false;
  // Drops the codeset, then the modifier: "ja_JP.UTF-8" becomes "ja_JP".
  locale = locale.substr(0, locale.find('.'));
  locale = locale.substr(0, locale.find('@'));
  const std::string name = AsciiLowercase(locale);
  for (std::string_view language : kCjkLanguages) {
    if (name.starts_with(language)) return true;
  }
  // Every part after the first "_" is a candidate region.
  for (std::size_t end = name.find('_'); end != std::string::npos;) {
    // For "en_latn_sg" this tries "latn", then "sg". On the last part end is npos, and substr
    // clamps the oversized count to the rest.
    const std::size_t start = end + 1;
    end = name.find('_', start);
    if (IsOneOf(std::string_view(name).substr(start, end - start), kCjkRegions)) return true;
  }
  return false;
}

}  // namespace

WidthMode DecideWidthMode(const Environment& env) {
  const bool modern = IsModernTerminal(env);
  // Without an override, wide implies not modern, so narrowBoxDrawing becomes true only when the
  // override says on in a modern terminal.
  const bool ambiguous_wide = EastAsianOverride(env).value_or(!modern && IsCjkLocale(env));
  return {.ambiguousWide = ambiguous_wide, .narrowBoxDrawing = ambiguous_wide && modern};
}

}  // namespace quorvant
