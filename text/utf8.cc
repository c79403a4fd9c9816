#include "text/utf8.h"

#include <cstdint>
#include <cstring>

namespace quorvant {

void AppendUtf8(std::string& out, char32_t code_point) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    code_point = kReplacementCharacter;
  }
  const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | code_point >> 6);
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | code_point >> 12);
    put(0x80 | (code_point >> 6 & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | code_point >> 18);
    put(0x80 | (code_point >> 12 & 0x3F));
    put(0x80 | (code_point >> 6 & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

namespace {

// Whether the bytes from pos on, fewer than eight, are all printable ASCII, in two words that may
// overlap, the last bytes before pos being known printable; false may also mean too few bytes.
bool RestIsPrintableAscii(std::string_view text, std::size_t start, std::size_t pos) {
  if (text.size() - start >= sizeof(std::uint64_t)) {
    return AllPrintableAscii(EndWords<std::uint64_t>(text).second);
  }
  if (text.size() - pos < sizeof(std::uint32_t)) return false;
  const auto [first, last] = EndWords<std::uint32_t>(text.substr(pos));
  return AllPrintableAscii(first) && AllPrintableAscii(last);
}

}  // namespace

std::size_t PrintableAsciiRun(std::string_view text, std::size_t pos) {
  const std::size_t start = pos;
  for (std::uint64_t word;; pos += sizeof word) {
    if (pos + sizeof word > text.size()) {
      if (pos == text.size() || RestIsPrintableAscii(text, start, pos)) return text.size() - start;
      break;
    }
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (!AllPrintableAscii(word)) break;
  }
  while (pos < text.size() && IsPrintableAsciiByte(text[pos])) ++pos;
  return pos - start;
}

// ASCII, the common case, is stepped over at once.
std::size_t ValidUtf8Prefix(std::string_view text) {
  std::size_t pos = PrintableAsciiRun(text, 0);
  while (pos < text.size()) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const DecodedCodePoint decoded = DecodeUtf8(text, pos);
    if (IsInvalidByte(decoded)) break;
    pos += decoded.length;
  }
  return pos;
}

bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

}  // namespace quorvant
