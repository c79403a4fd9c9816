#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// text in double quotes with backslash escapes: printable characters as they are, '"' and '\'
// escaped, control characters as \n, \t, ... or \xNN, other unprintable characters as \uNNNN or
// \UNNNNNNNN, and each byte that is not valid UTF-8 as \xNN.
std::string QuotedText(std::string_view text);

// A value of the bank's as an error shows it: whole when short, else its start up to a whole
// character near 1,024 bytes, an ellipsis and the whole length. A value of megabytes must not
// flood the error line.
std::string EchoedText(std::string_view text);

}  // namespace quorvant
