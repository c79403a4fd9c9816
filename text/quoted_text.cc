#include "text/quoted_text.h"

#include <cstdio>

#include "text/char_data.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

void AppendHex(std::string& out, const char* prefix, int digits, char32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%s%0*x", prefix, digits, static_cast<unsigned>(value));
  out += buffer;
}

// The short escape of a control character, or 0 when it has none.
char ShortEscape(char32_t code_point) {
  switch (code_point) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

void AppendQuotedCodePoint(std::string& out, std::string_view bytes, char32_t code_point) {
  if (code_point == '"' || code_point == '\\') {
    out += '\\';
    out += static_cast<char>(code_point);
  } else if (IsPrintable(code_point)) {
    out += bytes;
  } else if (const char escape = ShortEscape(code_point)) {
    out += '\\';
    out += escape;
  } else if (code_point < 0x80) {
    AppendHex(out, "\\x", 2, code_point);
  } else if (code_point < 0x10000) {
    AppendHex(out, "\\u", 4, code_point);
  } else {
    AppendHex(out, "\\U", 8, code_point);
  }
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (IsInvalidByte(decoded)) {
      AppendHex(out, "\\x", 2, static_cast<unsigned char>(text[pos]));
    } else {
      AppendQuotedCodePoint(out, text.substr(pos, decoded.length), decoded.code_point);
    }
    pos += decoded.length;
  }
  out += '"';
  return out;
}

std::string EchoedText(std::string_view text) {
  constexpr std::size_t kEchoedBytes = 1024;
  if (text.size() <= kEchoedBytes) return std::string(text);
  std::size_t kept = 0;
  while (true) {
    const std::size_t next = kept + DecodeUtf8(text, kept).length;
    if (next > kEchoedBytes) break;
    kept = next;
  }
  return std::string(text.substr(0, kept)) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace quorvant
