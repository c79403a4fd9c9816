#pragma once

#include <string_view>

namespace quorvant {

// The byte that starts every terminal escape sequence.
inline constexpr char kEscape = '\x1b';

// Turns every colour and attribute off: what a line or a cut text that holds an escape sequence
// ends with, so that nothing it switched on spreads beyond it.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

}  // namespace quorvant
