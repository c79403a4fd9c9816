#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>

namespace quorvant {

// A text from the bank made safe to show in a terminal. Colour (an SGR sequence: ESC "[", any
// digits, ';' and ':', then "m") stays, as it has no width and changes nothing but colour. Every
// other ESC, every C0 control but tab and line feed, DEL, every C1 control and every
// bidirectional formatting character becomes U+FFFD; what followed a replaced ESC stays as text.
// Everything else, tab and line feed included, is left as it is. Appended to out, which grows by
// TerminalSafeSize(text) bytes.
void AppendTerminalSafeText(std::pmr::string& out, std::string_view text);

// Whether the safe text is the text as it is.
bool IsTerminalSafe(std::string_view text);

// Whether text is printable ASCII, tabs and line feeds only: safe as it is, and drawn one column
// a byte (a tab as spaces).
bool IsPlainAscii(std::string_view text);

// The size in bytes of the safe text, without making it.
std::size_t TerminalSafeSize(std::string_view text);

}  // namespace quorvant
