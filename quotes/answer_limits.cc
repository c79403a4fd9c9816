#include "quotes/answer_limits.h"

#include <algorithm>
#include <cstdint>

#include "text/terminal_safe_text.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

// What every line may hold besides the texts: the frame and padding around seven cells
// ("| " + 6 x " | " + " |"), the space between publication date and time, and room for the
// headings (84 bytes), which can widen a column beyond its texts.
constexpr std::uint64_t kLineFixedBytes = 22 + 1 + 84;
// Besides the quotes' lines: the header's line and the top, header and bottom rules.
constexpr std::uint64_t kOtherLines = 4;

std::string TooLarge(const std::string& what) { return "the answer is too large: " + what; }

std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

AnswerLimits::AnswerLimits() : line_bytes_(kLineFixedBytes) {}

std::optional<std::string> AnswerLimits::AddQuote() {
  if (quotes_ == kMaxQuotes) return TooLarge("more than " + std::to_string(kMaxQuotes) + " quotes");
  ++quotes_;
  return CheckTable();
}

std::optional<std::string> AnswerLimits::AddText(std::size_t field, bool shown,
                                                 std::string_view text) {
  std::uint64_t tabs = 0;
  std::uint64_t line_feeds = 0;
  for (const char c : text) {
    tabs += c == '\t';
    line_feeds += c == '\n';
  }
  const bool plain = IsPlainAscii(text);
  // Tabs and line feeds stay in the safe text, each as one byte; each invalid byte becomes the
  // three of U+FFFD before it is made safe.
  const std::uint64_t weight =
      (plain ? text.size() : TerminalSafeSize(text) + (ValidUtf8Size(text) - text.size())) +
      31 * tabs + 255 * line_feeds;
  text_weight_ += weight;
  if (text_weight_ > kMaxQuoteTextWeight) {
    return TooLarge("its quote texts exceed " + Mebibytes(kMaxQuoteTextWeight) +
                    " as the table would hold them");
  }
  if (!shown) return std::nullopt;
  line_feeds_ += line_feeds;
  Widen(widest_[field], weight);
  if (!plain) Widen(widest_narrower_[field], weight);
  return CheckTable();
}

void AnswerLimits::Widen(std::uint64_t& widest, std::uint64_t weight) {
  if (weight <= widest) return;
  line_bytes_ += weight - widest;
  widest = weight;
}

std::optional<std::string> AnswerLimits::CheckTable() const {
  // Divided, not multiplied: the product of a wide line and many lines may pass any width.
  const std::uint64_t lines = kOtherLines + quotes_ + line_feeds_;
  if (line_bytes_ <= kMaxTableBytes / lines) return std::nullopt;
  return TooLarge("its table would exceed " + Mebibytes(kMaxTableBytes));
}

}  // namespace quorvant
