#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace quorvant {

// One character of a text as an escaper sees it: a code point with its bytes, or a single byte
// that is not part of a valid sequence (invalid, its code point then U+FFFD).
struct TextCharacter {
  std::string_view bytes;
  char32_t code_point;
  bool invalid;
};

// The core of every escaper (quoted texts, terminal-safe texts, the error line): walks text in
// order, giving each character that changes(character) to changed(character) and the bytes in
// between, which stay as they are, to kept(piece) in pieces as long as they come. kept_whole(rest)
// gives the length of a sequence at the start of rest that stays whole whatever its characters
// (0 when none starts there).
template <typename KeptWhole, typename Changes, typename Kept, typename Changed>
void WalkEscaping(std::string_view text, KeptWhole kept_whole, Changes changes, Kept kept,
                  Changed changed) {
  std::size_t run = 0;  // where the bytes that stay, not yet given, begin
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t whole = kept_whole(text.substr(pos))) {
      pos += whole;
      continue;
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    const TextCharacter character{text.substr(pos, decoded.length), decoded.code_point,
                                  IsInvalidByte(decoded)};
    if (changes(character)) {
      if (run < pos) kept(text.substr(run, pos - run));
      changed(character);
      run = pos + decoded.length;
    }
    pos += decoded.length;
  }
  if (run < text.size()) kept(text.substr(run));
}

// WalkEscaping without sequences kept whole.
template <typename Changes, typename Kept, typename Changed>
void WalkEscaping(std::string_view text, Changes changes, Kept kept, Changed changed) {
  WalkEscaping(
      text, [](std::string_view) { return std::size_t{0}; }, changes, kept, changed);
}

// Appends a backslash escape: "\" and kind ('x', 'u' or 'U'), then value in at least digits
// lower-case hexadecimal digits.
void AppendHexEscape(std::string& out, char kind, int digits, unsigned value);

}  // namespace quorvant
