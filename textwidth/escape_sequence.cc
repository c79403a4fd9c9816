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

// Where an OSC body that starts at from stops: at the first line feed, BEL or ESC "\";
// text.size() when there is none.
std::size_t NextOscStop(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == kBell) return i;
    if (text[i] == kEscape && i + 1 < text.size() && text[i + 1] == '\\') return i;
  }
  return text.size();
}

}  // namespace

std::size_t EscapeSequenceFinder::LengthAt(std::size_t pos) {
  if (pos + 1 >= text_.size()) return 0;
  const std::size_t body = pos + 2;
  if (text_[pos + 1] == '[') {
    const std::size_t body_length = CsiBodyLength(text_.substr(body));
    return body_length == 0 ? 0 : 2 + body_length;
  }
  if (text_[pos + 1] != ']') return 0;
  // The stop found for an earlier start is still the first one for this start, unless this
  // start lies beyond it.
  if (osc_stop_ < body) osc_stop_ = NextOscStop(text_, body);
  if (osc_stop_ == text_.size() || text_[osc_stop_] == '\n') return 0;
  return osc_stop_ + (text_[osc_stop_] == kBell ? 1 : 2) - pos;
}

bool IsUnfinishedSequence(std::string_view text) {
  const std::string_view rest = text.substr(1);
  if (rest.starts_with('[')) return CsiLeadLength(rest.substr(1)) == rest.size() - 1;
  if (rest.starts_with(']')) return NextOscStop(text, 2) == text.size();
  return std::ranges::all_of(rest, [](char c) { return InRange(c, 0x20, 0x2F); });
}

}  // namespace quorvant
