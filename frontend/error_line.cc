#include "frontend/error_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "text/char_data.h"
#include "text/escaping.h"

namespace quorvant {
namespace {

// What OneTerminalLine writes otherwise: tabs, line feeds, carriage returns, controls, invalid
// bytes and bidirectional formatting.
bool IsEscapedOnTheLine(const TextCharacter& character) {
  const char32_t c = character.code_point;
  return character.invalid || IsControlCharacter(c) || IsBidiFormatting(c);
}

void AppendLineEscape(std::string& out, const TextCharacter& character) {
  const char32_t c = character.code_point;
  if (c == '\t' || c == '\n' || c == '\r') {
    out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
  } else if (character.invalid || c <= 0x7F) {
    AppendHexEscape(out, 'x', 2, static_cast<unsigned char>(character.bytes.front()));
  } else {
    AppendHexEscape(out, 'u', 4, static_cast<unsigned>(c));
  }
}

constexpr char kRetrievalFailed[] = "获取工商银行牌价错误：";

// value in decimal at out, at least width digits, zeros in front; returns the end. to_chars reads
// no locale and allocates nothing, so a signal handler may call it.
char* WriteNumber(char* out, long value, int width) {
  char digits[24];
  char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto count = end - digits; count < width; ++count) *out++ = '0';
  return std::copy(digits, end, out);
}

// "YYYY/MM/DD hh:mm:ss " in stamp, written by hand, since a signal handler must not call
// snprintf: 20 bytes for any year of four digits.
std::string_view FormatStamp(const std::tm& local_time, char (&stamp)[32]) {
  char* out = WriteNumber(stamp, local_time.tm_year + 1900L, 4);
  const struct {
    char before;
    int value;
  } fields[] = {{'/', local_time.tm_mon + 1},
                {'/', local_time.tm_mday},
                {' ', local_time.tm_hour},
                {':', local_time.tm_min},
                {':', local_time.tm_sec}};
  for (const auto& field : fields) {
    *out++ = field.before;
    out = WriteNumber(out, field.value, 2);
  }
  *out++ = ' ';
  return {stamp, static_cast<std::size_t>(out - stamp)};
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  return local_time;
}

}  // namespace

std::string OneTerminalLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  WalkEscaping(
      text, IsEscapedOnTheLine, [&](std::string_view piece) { out += piece; },
      [&](const TextCharacter& character) { AppendLineEscape(out, character); });
  return out;
}

std::string FormatErrorLine(std::string_view error, const std::tm& local_time) {
  char stamp[32];
  return std::string(FormatStamp(local_time, stamp)) + kRetrievalFailed + OneTerminalLine(error) +
         "\r\n";
}

void WriteErrorLine(OutputStream& err, std::string_view error) {
  err.Write(FormatErrorLine(error, LocalTimeNow()));
}

void LoadTimeZone() {
  // The first conversion reads the zone's file and keeps its names; later ones reuse them. The C
  // library falls back on UTC without a word when it cannot allocate, leaving ENOMEM behind, and
  // keeps that until TZ changes: TZ taken away and given back makes it read the zone again.
  errno = 0;
  LocalTimeNow();
  if (errno != ENOMEM) return;
  if (const char* zone = std::getenv("TZ")) {
    const std::string kept = zone;
    unsetenv("TZ");
    tzset();
    if (setenv("TZ", kept.c_str(), 1) != 0) throw std::bad_alloc();
  }
  errno = 0;
  tzset();
  if (errno == ENOMEM) throw std::bad_alloc();
}

std::string_view FormatErrorLineInPlace(std::string_view message, const std::tm& local_time,
                                        char (&line)[kErrorLineInPlaceRoom]) {
  constexpr std::string_view kEnd = "\r\n";
  char stamp[32];
  const std::string_view stamped = FormatStamp(local_time, stamp);
  message =
      message.substr(0, sizeof line - stamped.size() - (sizeof kRetrievalFailed - 1) - kEnd.size());
  std::size_t length = 0;
  for (const std::string_view part : {stamped, std::string_view(kRetrievalFailed), message, kEnd}) {
    std::memcpy(line + length, part.data(), part.size());
    length += part.size();
  }
  return {line, length};
}

std::tm CivilTime(std::time_t when) {
  // The standard calendar's arithmetic: it reads no time zone and takes no lock.
  using namespace std::chrono;
  const sys_seconds time{seconds(when)};
  const sys_days day = floor<days>(time);
  const year_month_day date(day);
  const long long second = (time - day).count();
  std::tm fields{};
  fields.tm_year = static_cast<int>(date.year()) - 1900;
  fields.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  fields.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  fields.tm_hour = static_cast<int>(second / 3600);
  fields.tm_min = static_cast<int>(second / 60 % 60);
  fields.tm_sec = static_cast<int>(second % 60);
  return fields;
}

void WriteOutOfMemoryLine(OutputStream& err) {
  char line[kErrorLineInPlaceRoom];
  err.Write(FormatErrorLineInPlace("out of memory", LocalTimeNow(), line));
}

}  // namespace quorvant
