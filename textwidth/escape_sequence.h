#pragma once

#include <cstddef>
#include <string_view>

namespace quorvant {

inline constexpr char kEscape = '\x1b';

// The length of the terminal escape sequence that starts at text[pos] (an ESC byte): a CSI
// sequence ESC "[" [0-?]* [ -/]* [@-~], or an OSC sequence ESC "]" up to the first BEL or
// ESC "\" with no line feed before it. 0 when no such sequence starts there.
std::size_t EscapeSequenceLength(std::string_view text, std::size_t pos);

// Whether text, which starts with an ESC, is an escape sequence that a terminal would still be
// reading: a lone ESC, ESC and intermediate bytes 0x20..0x2F, or a CSI or OSC sequence still
// waiting for its final byte or terminator.
bool IsUnfinishedSequence(std::string_view text);

}  // namespace quorvant
