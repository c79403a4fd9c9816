#include "text/terminal_safe_text.h"

#include <algorithm>

#include "text/char_data.h"
#include "text/escaping.h"
#include "text/terminal_codes.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

constexpr std::size_t kReplacementBytes = 3;  // U+FFFD in UTF-8

// The length of the SGR sequence at the start of text, or 0 when it does not start with one.
std::size_t SgrLength(std::string_view text) {
  if (text.size() < 3 || text[0] != kEscape || text[1] != '[') return 0;
  const std::size_t end = text.find_first_not_of("0123456789;:", 2);
  return end != std::string_view::npos && text[end] == 'm' ? end + 1 : 0;
}

bool IsUnsafe(const TextCharacter& character) {
  const char32_t code_point = character.code_point;  // U+FFFD for an invalid byte, which stays
  return (IsControlCharacter(code_point) && code_point != '\t' && code_point != '\n') ||
         IsBidiFormatting(code_point);
}

// Walks text as AppendTerminalSafeText rewrites it: kept(piece) for bytes that stay, replaced()
// for each character that becomes U+FFFD.
template <typename Kept, typename Replaced>
void WalkSafely(std::string_view text, Kept kept, Replaced replaced) {
  WalkEscaping(text, SgrLength, IsUnsafe, kept, [&](const TextCharacter&) { replaced(); });
}

// Safe at a glance: no byte that is, or leads, a character made safe: a control (C0 but tab and
// line feed, DEL, C1 led by 0xC2) or a bidi formatting character (U+061C led by 0xD8, the others
// by 0xE2). Nearly every text of the bank is, Chinese names too.
bool HoldsNothingUnsafe(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F || byte == 0xC2 ||
           byte == 0xD8 || byte == 0xE2;
  });
}

}  // namespace

// What nearly every text of the bank is made of.
bool IsPlainAscii(std::string_view text) {
  return std::all_of(text.begin() + PrintableAsciiRun(text, 0), text.end(),
                     [](char c) { return IsPrintableAsciiByte(c) || c == '\t' || c == '\n'; });
}

bool IsTerminalSafe(std::string_view text) {
  if (HoldsNothingUnsafe(text)) return true;
  bool safe = true;
  WalkSafely(
      text, [](std::string_view) {}, [&] { safe = false; });
  return safe;
}

void AppendTerminalSafeText(std::pmr::string& out, std::string_view text) {
  WalkSafely(
      text, [&](std::string_view piece) { out.append(piece); },
      [&] { out.append("\xEF\xBF\xBD"); });
}

std::size_t TerminalSafeSize(std::string_view text) {
  if (HoldsNothingUnsafe(text)) return text.size();
  std::size_t size = 0;
  WalkSafely(
      text, [&](std::string_view piece) { size += piece.size(); },
      [&] { size += kReplacementBytes; });
  return size;
}

}  // namespace quorvant
