#include "quotes/answer_limits.h"

#include <algorithm>
#include <numeric>

namespace quorvant {
namespace {

// A table line's frame and padding around seven cells: "| " + 6 x " | " + " |".
constexpr std::size_t kLineFrameBytes = 22;

std::string TooLarge(const std::string& what) { return "the answer is too large: " + what; }

std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::optional<std::string> AnswerLimits::AddQuote() {
  if (quotes_ == kMaxQuotes) return TooLarge("more than " + std::to_string(kMaxQuotes) + " quotes");
  ++quotes_;
  return CheckTable();
}

std::optional<std::string> AnswerLimits::AddText(std::size_t field, bool shown,
                                                 std::string_view text) {
  const auto tabs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t'));
  const auto line_feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  const std::size_t weight = text.size() + 31 * tabs + 255 * line_feeds;
  text_weight_ += weight;
  if (text_weight_ > kMaxQuoteTextWeight) {
    return TooLarge("its quote texts exceed " + Mebibytes(kMaxQuoteTextWeight) +
                    " as the table would hold them");
  }
  if (!shown) return std::nullopt;
  line_feeds_ += line_feeds;
  widest_[field] = std::max(widest_[field], weight);
  return CheckTable();
}

std::optional<std::string> AnswerLimits::CheckTable() const {
  const std::size_t line_bytes =
      kLineFrameBytes + std::accumulate(widest_.begin(), widest_.end(), std::size_t{0});
  // Neither factor can overflow: both are bounded by the limits checked before.
  if (line_bytes * (quotes_ + line_feeds_) <= kMaxTableBytes) return std::nullopt;
  return TooLarge("its table would exceed " + Mebibytes(kMaxTableBytes));
}

}  // namespace quorvant
