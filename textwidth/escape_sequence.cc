#include "textwidth/escape_sequence.h"

#include <algorithm>

namespace quorvant {
namespace {

constexpr char kBell = '\x07';

bool InRange(char c, char first, char last) { return c >= first && c <= last; }

// The parameter and intermediate bytes at the start of body, the text after ESC "[".
std::size_t CsiLeadLength(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() && InRange(body[i], 0x30, 0x3F)) ++i;
  while (i < body.size() && InRange(body[i], 0x20, 0x2F)) ++i;
  return i;
}

std::size_t CsiBodyLength(std::string_view body) {
  const std::size_t lead = CsiLeadLength(body);
  return lead < body.size() && InRange(body[lead], 0x40, 0x7E) ? lead + 1 : 0;
}

// body is the text after ESC "]"; the shortest run up to a terminator wins.
std::size_t OscBodyLength(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\n') return 0;
    if (body[i] == kBell) return i + 1;
    if (body[i] == kEscape && i + 1 < body.size() && body[i + 1] == '\\') return i + 2;
  }
  return 0;
}

}  // namespace

std::size_t EscapeSequenceLength(std::string_view text, std::size_t pos) {
  if (pos + 1 >= text.size()) return 0;
  const std::string_view body = text.substr(pos + 2);
  std::size_t body_length = 0;
  if (text[pos + 1] == '[') body_length = CsiBodyLength(body);
  if (text[pos + 1] == ']') body_length = OscBodyLength(body);
  return body_length == 0 ? 0 : 2 + body_length;
}

bool IsUnfinishedSequence(std::string_view text) {
  const std::string_view rest = text.substr(1);
  if (rest.starts_with('[')) return CsiLeadLength(rest.substr(1)) == rest.size() - 1;
  if (rest.starts_with(']'))
    return OscBodyLength(rest.substr(1)) == 0 && rest.find('\n') == std::string_view::npos;
  return std::ranges::all_of(rest, [](char c) { return InRange(c, 0x20, 0x2F); });
}

}  // namespace quorvant
