#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace quorvant {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;  // bytes consumed, at least 1
};

// Decodes the code point that starts at text[pos] (pos < text.size()). A byte that does not
// begin a valid sequence (stray continuation, truncated or overlong sequence, encoded
// surrogate, beyond U+10FFFF) yields U+FFFD of length 1, so decoding resumes at the next byte.
inline DecodedCodePoint DecodeUtf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1};
  const std::size_t left = text.size() - pos;
  const auto continuation = [&](std::size_t i) { return (byte(pos + i) & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (left >= 2 && continuation(1)) {
      return {static_cast<char32_t>((lead & 0x1F) << 6 | (byte(pos + 1) & 0x3F)), 2};
    }
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    if (left >= 3 && continuation(1) && continuation(2)) {
      const char32_t cp =
          (lead & 0x0F) << 12 | (byte(pos + 1) & 0x3F) << 6 | (byte(pos + 2) & 0x3F);
      if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) return {cp, 3};
    }
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    if (left >= 4 && continuation(1) && continuation(2) && continuation(3)) {
      const char32_t cp = (lead & 0x07) << 18 | (byte(pos + 1) & 0x3F) << 12 |
                          (byte(pos + 2) & 0x3F) << 6 | (byte(pos + 3) & 0x3F);
      if (cp >= 0x10000 && cp <= 0x10FFFF) return {cp, 4};
    }
  }
  return {kReplacementCharacter, 1};
}

// True when decoding stopped at a byte that is not part of a valid sequence (as opposed to a
// U+FFFD that the text spells out).
inline bool IsInvalidByte(const DecodedCodePoint& decoded) {
  return decoded.code_point == kReplacementCharacter && decoded.length == 1;
}

// Appends the UTF-8 form of code_point; surrogates and values beyond U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);

inline bool IsPrintableAsciiByte(char byte) { return byte >= 0x20 && byte < 0x7F; }

// The number of printable ASCII bytes (0x20 to 0x7E) from text[pos] on: what nearly every text of
// the bank is made of, valid UTF-8, safe for a terminal and drawn a column a byte.
std::size_t PrintableAsciiRun(std::string_view text, std::size_t pos);

// The first and the last word of text, which overlap where it holds fewer than two; it holds one
// at least. A short text is read in two loads this way.
template <typename Word>
std::pair<Word, Word> EndWords(std::string_view text) {
  std::pair<Word, Word> words;
  std::memcpy(&words.first, text.data(), sizeof(Word));
  std::memcpy(&words.second, text.data() + text.size() - sizeof(Word), sizeof(Word));
  return words;
}

// Whether every byte of word is printable ASCII.
template <typename Word>
bool AllPrintableAscii(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101);
  constexpr Word kHighBits = kOnes * 0x80;
  // Once every byte is known to be ASCII, the high bit of a byte is set in below_space exactly
  // when it is under 0x20, and in delete_byte exactly when it is 0x7F.
  const Word below_space = (word - kOnes * 0x20) & ~word;
  const Word delete_byte = word + kOnes;
  return ((word | below_space | delete_byte) & kHighBits) == 0;
}

// Inline for the texts of 4 to 16 bytes, which nearly every text of the bank is, in two words
// that may overlap.
inline bool IsPrintableAscii(std::string_view text) {
  const auto both = [](auto words) {
    return AllPrintableAscii(words.first) && AllPrintableAscii(words.second);
  };
  if (text.size() >= 8 && text.size() <= 16) return both(EndWords<std::uint64_t>(text));
  if (text.size() >= 4 && text.size() < 8) return both(EndWords<std::uint32_t>(text));
  return PrintableAsciiRun(text, 0) == text.size();
}

bool IsValidUtf8(std::string_view text);

// The length of the longest valid start of text.
std::size_t ValidUtf8Prefix(std::string_view text);

// Walks text in order: valid(piece) for each stretch of valid UTF-8, invalid() for each byte that
// is not part of a valid sequence.
template <typename Valid, typename Invalid>
void WalkValidUtf8(std::string_view text, Valid valid, Invalid invalid) {
  for (std::size_t prefix = ValidUtf8Prefix(text);; prefix = ValidUtf8Prefix(text)) {
    if (prefix > 0) valid(text.substr(0, prefix));
    if (prefix == text.size()) return;
    invalid();  // an invalid byte is one byte long
    text.remove_prefix(prefix + 1);
  }
}

// The size of the text with every byte that is not part of a valid sequence replaced by U+FFFD
// (three bytes each), without making it.
inline std::size_t ValidUtf8Size(std::string_view text) {
  std::size_t size = 0;
  WalkValidUtf8(
      text, [&](std::string_view piece) { size += piece.size(); }, [&] { size += 3; });
  return size;
}

// Appends the text with every byte that is not part of a valid sequence replaced by U+FFFD: out
// grows by ValidUtf8Size(text) bytes, in place when they were reserved.
template <typename String>
void AppendValidUtf8(String& out, std::string_view text) {
  WalkValidUtf8(
      text, [&](std::string_view piece) { out.append(piece); },
      [&] { out.append("\xEF\xBF\xBD"); });
}

}  // namespace quorvant
