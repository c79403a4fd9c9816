#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "texttable/output_stream.h"

namespace quorvant {

// The line that reports a failed retrieval: the local date and time, the message, CR LF.
std::string FormatErrorLine(std::string_view error, const std::tm& local_time);

// Writes the error line for error, stamped with the local time now, in one write.
void WriteErrorLine(OutputStream& err, std::string_view error);

}  // namespace quorvant
