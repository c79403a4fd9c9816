#include "frontend/error_line.h"

#include <algorithm>
#include <cerrno>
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

// "YYYY/MM/DD hh:mm:ss " in stamp: 20 bytes for any year of four digits.
std::string_view FormatStamp(const std::tm& local_time, char (&stamp)[32]) {
  const int length =
      std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ",
                    local_time.tm_year + 1900, local_time.tm_mon + 1, local_time.tm_mday,
                    local_time.tm_hour, local_time.tm_min, local_time.tm_sec);
  return {stamp, std::min(static_cast<std::size_t>(length), sizeof stamp - 1)};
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

void WriteOutOfMemoryLine(OutputStream& err) {
  constexpr std::string_view kRest = "out of memory\r\n";
  char stamp[32];
  const std::string_view stamped = FormatStamp(LocalTimeNow(), stamp);
  char line[sizeof stamp + sizeof kRetrievalFailed + kRest.size()];
  std::size_t length = 0;
  for (const std::string_view part : {stamped, std::string_view(kRetrievalFailed), kRest}) {
    std::memcpy(line + length, part.data(), part.size());
    length += part.size();
  }
  err.Write(std::string_view(line, length));
}

}  // namespace quorvant
