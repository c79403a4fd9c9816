#include "frontend/error_line.h"

#include <cstdio>

#include "textwidth/char_data.h"
#include "textwidth/utf8.h"

namespace quorvant {
namespace {

void AppendEscape(std::string& out, const char* prefix, int digits, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "%s%0*x", prefix, digits, value);
  out += escape;
}

}  // namespace

std::string OneTerminalLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    const char32_t c = decoded.code_point;
    if (c == '\t' || c == '\n' || c == '\r') {
      out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
    } else if (IsInvalidByte(decoded) || (IsControlCharacter(c) && c <= 0x7F)) {
      AppendEscape(out, "\\x", 2, static_cast<unsigned char>(text[pos]));
    } else if (IsControlCharacter(c) || IsBidiFormatting(c)) {
      AppendEscape(out, "\\u", 4, static_cast<unsigned>(c));
    } else {
      out.append(text, pos, decoded.length);
    }
    pos += decoded.length;
  }
  return out;
}

std::string FormatErrorLine(std::string_view error, const std::tm& local_time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", local_time.tm_year + 1900,
                local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour, local_time.tm_min,
                local_time.tm_sec);
  return std::string(stamp) + "获取工商银行牌价错误：" + OneTerminalLine(error) + "\r\n";
}

void WriteErrorLine(OutputStream& err, std::string_view error) {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  err.Write(FormatErrorLine(error, local_time));
}

}  // namespace quorvant
