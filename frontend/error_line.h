#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "output/output_stream.h"

namespace quorvant {

// text as one line that cannot steer a terminal: tab, line feed and carriage return as \t, \n
// and \r; other C0 controls, DEL and bytes that are not valid UTF-8 as \xNN; C1 controls and
// bidirectional formatting characters as \uNNNN; everything else, backslashes too, as it is.
std::string OneTerminalLine(std::string_view text);

// The line that reports a failed retrieval: the local date and time, the message made one
// terminal line, CR LF.
std::string FormatErrorLine(std::string_view error, const std::tm& local_time);

// Writes the error line for error, stamped with the local time now, in one write.
void WriteErrorLine(OutputStream& err, std::string_view error);

}  // namespace quorvant
