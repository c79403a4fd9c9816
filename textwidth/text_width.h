#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "textwidth/environment.h"

namespace quorvant {

struct WidthMode {
  bool ambiguousWide = false;     // East-Asian mode: ambiguous code points count 2
  bool narrowBoxDrawing = false;  // U+2500..U+257F count 1 whatever the mode
};

// The measuring mode that env asks for.
WidthMode DecideWidthMode(const Environment& env);

// Process-wide set-up, once at start-up before anything is measured: fixes the measuring mode
// and keeps env for the tab stop detection that the first TabStopWidth call runs. The program
// calls it once; tests call it again to switch the mode, which takes effect at once since no
// result is remembered. The tab stop width stays as its first detection found it.
void InitTextWidth(const Environment& env);

// Display width of text in terminal columns.
int TextWidth(std::string_view text);

// Columns a tab counts, 1 to 32; detected on first use from the environment given to
// InitTextWidth and the working directory, then fixed.
int TabStopWidth();

// The tab stop width that env and the directory cwd give (the detection itself).
int DetectTabStopWidth(const Environment& env, const std::filesystem::path& cwd);

// The beginning of text that fits within limit columns; CSI and OSC sequences ride along at no
// width, followed by the reset ESC "[0m" when any did. An escape sequence that the cut would
// leave unfinished at the end is dropped.
std::string CutToWidth(std::string_view text, int limit);

}  // namespace quorvant
