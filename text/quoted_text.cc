/*
 * Puts a text in double quotes with escapes, or cuts a long one short. QuotedText lets
 * WalkEscaping copy runs of plain characters whole and send only the others to AppendQuotedEscape;
 * EchoedText stands apart and escapes nothing.
 */
#include "text/quoted_text.h"

#include "text/char_data.h"
#include "text/escaping.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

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

bool IsQuotedAsItIs(const TextCharacter& character) {
  return !character.invalid && character.code_point != '"' && character.code_point != '\\' &&
         IsPrintable(character.code_point);
}

void AppendQuotedEscape(std::string& out, const TextCharacter& character) {
  const char32_t code_point = character.code_point;
  if (character.invalid) {
    AppendHexEscape(out, 'x', 2, static_cast<unsigned char>(character.bytes.front()));
  } else if (code_point == '"' || code_point == '\\') {
    out += '\\';
    out += static_cast<char>(code_point);
  } else if (const char escape = ShortEscape(code_point)) {
    out += '\\';
    out += escape;
  } else if (code_point < 0x80) {
    AppendHexEscape(out, 'x', 2, code_point);
  } else if (code_point < 0x10000) {
    AppendHexEscape(out, 'u', 4, code_point);
  } else {
    AppendHexEscape(out, 'U', 8, code_point);
  }
}

}  // namespace

std::string QuotedText(std::string_view text) {
  std::string out = "\"";
  WalkEscaping(
      text, [](const TextCharacter& character) { return !IsQuotedAsItIs(character); },
      [&](std::string_view piece) { out += piece; },
      [&](const TextCharacter& character) { AppendQuotedEscape(out, character); });
  out += '"';
  return out;
}

std::string EchoedText(std::string_view text) {
  constexpr std::size_t kEchoedBytes = 1024;
  if (text.size() <= kEchoedBytes) return std::string(text);
  std::size_t kept = 0;
  // Keeps whole characters only: one of three bytes starting at 1023 would end at 1026, so the cut
  // falls at 1023. The text is longer than the limit, so there is a byte to decode on each turn.
  // The note on the full size comes on top of the 1024 bytes.
  while (true) {
    const std::size_t next = kept + DecodeUtf8(text, kept).length;
    if (next > kEchoedBytes) break;
    kept = next;
  }
  return std::string(text.substr(0, kept)) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace quorvant
