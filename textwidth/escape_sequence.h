#pragma once

#include <cstddef>
#include <string_view>

#include "text/terminal_codes.h"

namespace quorvant {

// Finds the terminal escape sequences of one text, asked at its ESC bytes from left to right:
// a CSI sequence ESC "[" [0-?]* [ -/]* [@-~], or an OSC sequence ESC "]" up to the first BEL or
// ESC "\" with no line feed before it. Where an OSC start finds no terminator, the finder
// remembers how far it looked, so a text full of such starts is still read only once.
class EscapeSequenceFinder {
 public:
  explicit EscapeSequenceFinder(std::string_view text) : text_(text) {}

  // The length of the sequence that starts at pos (an ESC byte), 0 when none does. pos must
  // not be smaller than in the call before.
  std::size_t LengthAt(std::size_t pos);

 private:
  std::string_view text_;
  // The first line feed, BEL or ESC "\" at or after the body of the last OSC start looked at;
  // text_.size() when there is none.
  std::size_t osc_stop_ = 0;
};

// Whether text, which starts with an ESC, is an escape sequence that a terminal would still be
// reading: a lone ESC, ESC and intermediate bytes 0x20..0x2F, or a CSI or OSC sequence still
// waiting for its final byte or terminator.
bool IsUnfinishedSequence(std::string_view text);

}  // namespace quorvant
