#include "quotes/answer_limits.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "textwidth/terminal_safe_text.h"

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

std::uint64_t Sum(const std::array<std::uint64_t, AnswerLimits::kFields>& figures) {
  return std::accumulate(figures.begin(), figures.end(), std::uint64_t{0});
}

}  // namespace

std::optional<std::string> AnswerLimits::AddQuote() {
  if (quotes_ == kMaxQuotes) return TooLarge("more than " + std::to_string(kMaxQuotes) + " quotes");
  ++quotes_;
  return CheckTable();
}

std::optional<std::string> AnswerLimits::AddText(std::size_t field, bool shown,
                                                 std::string_view text) {
  const auto tabs = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\t'));
  const auto line_feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  // Tabs and line feeds stay in the safe text, each as one byte.
  const std::uint64_t weight = TerminalSafeSize(text) + 31 * tabs + 255 * line_feeds;
  text_weight_ += weight;
  if (text_weight_ > kMaxQuoteTextWeight) {
    return TooLarge("its quote texts exceed " + Mebibytes(kMaxQuoteTextWeight) +
                    " as the table would hold them");
  }
  if (!shown) return std::nullopt;
  line_feeds_ += line_feeds;
  widest_[field] = std::max(widest_[field], weight);
  if (!IsPlainAscii(text)) widest_narrower_[field] = std::max(widest_narrower_[field], weight);
  return CheckTable();
}

std::optional<std::string> AnswerLimits::CheckTable() const {
  // A cell is padded to its column's width, which is at most the widest text's bytes. A plain
  // text takes a column a byte, so its padding and it make no more than that; a text drawn
  // narrower than its bytes (wide or zero-width characters, colour) may add its own bytes.
  const std::uint64_t line_bytes = kLineFixedBytes + Sum(widest_) + Sum(widest_narrower_);
  // Divided, not multiplied: the product of a wide line and many lines may pass any width.
  const std::uint64_t lines = kOtherLines + quotes_ + line_feeds_;
  if (line_bytes <= kMaxTableBytes / lines) return std::nullopt;
  return TooLarge("its table would exceed " + Mebibytes(kMaxTableBytes));
}

}  // namespace quorvant
