#pragma once

#include <cstddef>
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

// Loads the time zone, so that stamping a line later allocates nothing: call it before anything
// else can run out of memory. Throws std::bad_alloc when the zone could not be loaded for want
// of memory.
void LoadTimeZone();

// The room that FormatErrorLineInPlace fills at most.
inline constexpr std::size_t kErrorLineInPlaceRoom = 256;

// The error line for message, which is one terminal line already, at local_time, as
// FormatErrorLine makes it but in line, allocating and locking nothing: what a signal handler may
// do. A message too long for the room is cut.
std::string_view FormatErrorLineInPlace(std::string_view message, const std::tm& local_time,
                                        char (&line)[kErrorLineInPlaceRoom]);

// The date and time in UTC of when, in seconds since 1970 as time_t counts them, by the standard
// calendar's arithmetic: gmtime_r may take the C library's time-zone lock, which a signal handler
// must not.
std::tm CivilTime(std::time_t when);

// Writes the error line "out of memory" as WriteErrorLine does, but made on the stack: it
// allocates nothing as long as err does not (an unbuffered FileDescriptorStream does not).
void WriteOutOfMemoryLine(OutputStream& err);

}  // namespace quorvant
