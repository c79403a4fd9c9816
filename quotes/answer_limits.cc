#include "quotes/answer_limits.h"

#include <algorithm>
#include <cstdint>

#include "text/terminal_safe_text.h"
#include "text/utf8.h"

namespace quorvant {

AnswerLimits::AnswerLimits(const QuoteTableShape& table)
    : shown_count_(std::min(table.shown_fields.size(), kFields)),
      other_lines_(table.other_lines),
      line_bytes_(table.line_fixed_bytes) {
  std::copy_n(table.shown_fields.begin(), shown_count_, shown_.begin());
}

std::size_t AnswerLimits::SlotOf(QuoteText GetLatestData::*field) const {
  const auto shown = std::find(shown_.begin(), shown_.begin() + shown_count_, field);
  return shown == shown_.begin() + shown_count_ ? kHidden : shown - shown_.begin();
}

std::optional<AnswerTooLarge> AnswerLimits::AddQuote() {
  if (quotes_ == kMaxQuotes) return AnswerTooLarge::MoreQuotesThan(kMaxQuotes);
  ++quotes_;
  return CheckTable();
}

std::optional<AnswerTooLarge> AnswerLimits::AddText(std::size_t slot, std::string_view text) {
  if (IsPrintableAscii(text)) return AddPrintableAscii(slot, text.size());
  // Tabs and line feeds stay in the safe text, each as one byte, and each invalid byte becomes
  // the three of U+FFFD before it is made safe.
  std::uint64_t tabs = 0;
  std::uint64_t line_feeds = 0;
  for (const char c : text) {
    tabs += c == '\t';
    line_feeds += c == '\n';
  }
  const bool plain = IsPlainAscii(text);
  const std::uint64_t weight =
      (plain ? text.size() : TerminalSafeSize(text) + (ValidUtf8Size(text) - text.size())) +
      31 * tabs + 255 * line_feeds;
  return Add(slot, weight, line_feeds, plain);
}

std::optional<AnswerTooLarge> AnswerLimits::Add(std::size_t slot, std::uint64_t weight,
                                                std::uint64_t line_feeds, bool plain) {
  text_weight_ += weight;
  if (text_weight_ > kMaxQuoteTextWeight) {
    return AnswerTooLarge::QuoteTextsExceed(kMaxQuoteTextWeight);
  }
  if (slot == kHidden) return std::nullopt;
  line_feeds_ += line_feeds;
  bool widened = Widen(widest_[slot], weight);
  if (!plain) widened |= Widen(widest_narrower_[slot], weight);
  // The table grows with a wider line or more lines only.
  return widened || line_feeds > 0 ? CheckTable() : std::nullopt;
}

bool AnswerLimits::Widen(std::uint64_t& widest, std::uint64_t weight) {
  if (weight <= widest) return false;
  line_bytes_ += weight - widest;
  widest = weight;
  return true;
}

std::optional<AnswerTooLarge> AnswerLimits::CheckTable() const {
  // Divided, not multiplied: the product of a wide line and many lines may pass any width.
  const std::uint64_t lines = other_lines_ + quotes_ + line_feeds_;
  if (lines == 0 || line_bytes_ <= kMaxTableBytes / lines) return std::nullopt;
  return AnswerTooLarge::TableWouldExceed(kMaxTableBytes);
}

}  // namespace quorvant
