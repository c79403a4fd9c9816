#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant {

// A text from the bank made safe to show in a terminal. Colour (an SGR sequence: ESC "[", any
// digits, ';' and ':', then "m") stays, as it has no width and changes nothing but colour. Every
// other ESC, every C0 control but tab and line feed, DEL, every C1 control and every
// bidirectional formatting character becomes U+FFFD; what followed a replaced ESC stays as text.
// Everything else, tab and line feed included, is left as it is. A text that is safe already is
// handed back as it came, without a copy.
std::string TerminalSafeText(std::string text);

// Whether TerminalSafeText would hand text back as it is.
bool IsTerminalSafe(std::string_view text);

// Whether text is printable ASCII, tabs and line feeds only: safe as it is, and drawn one column
// a byte (a tab as spaces).
bool IsPlainAscii(std::string_view text);

// The size in bytes of TerminalSafeText(text), without making it.
std::size_t TerminalSafeSize(std::string_view text);

}  // namespace quorvant
