#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "quotes/answer_envelope.h"
#include "quotes/quote_records.h"

namespace quorvant {

// What keeps a run's output bounded whatever the answer holds, and refuses most answers too large
// for the memory budget (answer_envelope.h) early, with words that say which limit; the budget
// holds whatever they let through. Each limit is far above a real answer (25 quotes of
// short texts without tabs or line feeds).
inline constexpr std::size_t kMaxQuotes = 200'000;
// Quote texts counted as the table draws them: a byte as 1, a character that is drawn as U+FFFD
// as its 3 bytes, a tab as 32 (the most spaces it becomes), a line feed as 256 (a table line of
// its own).
inline constexpr std::size_t kMaxQuoteTextWeight = std::size_t{16} << 20;
// The table's size in bytes at most, every line of it (the header's, the three rules and the
// quotes' lines) counted as wide as the widest line can be.
inline constexpr std::size_t kMaxTableBytes = std::size_t{256} << 20;

// Counts a decoded answer against the limits as it comes; each call gives the refusal once the
// answer is too large. Weights are counted in 64 bits on every machine: a single text of a body
// at its 32 MiB cap, made of escaped line feeds (two bytes, weighing 256), weighs 128 times its
// bytes, within a few KiB of 2^32, and a 32-bit size_t would wrap on the next text's weight.
class AnswerLimits {
 public:
  // The most fields a table may show; the slot of this number holds the texts of a field not
  // shown.
  static constexpr std::size_t kFields = 10;
  static constexpr std::size_t kHidden = kFields;

  // Counts against the table of that shape; the shape of no table limits the quotes and their
  // texts alone.
  explicit AnswerLimits(const QuoteTableShape& table);

  // Before another quote.
  std::optional<AnswerTooLarge> AddQuote();
  // Where the texts of field are counted: one of the shown fields' slots, or kHidden. Found once
  // for a field rather than for each of its texts.
  std::size_t SlotOf(QuoteText GetLatestData::*field) const;
  // A text of the field of that slot, as read: weighed as it will be once made valid UTF-8 and
  // safe for the terminal, before any copy is made.
  std::optional<AnswerTooLarge> AddText(std::size_t slot, std::string_view text);
  // A text of printable ASCII alone, which weighs its size: valid and safe as it is.
  std::optional<AnswerTooLarge> AddPrintableAscii(std::size_t slot, std::size_t size) {
    return Add(slot, size, 0, true);
  }

 private:
  // A text of that weight and number of line feeds; plain when it takes a column a byte.
  std::optional<AnswerTooLarge> Add(std::size_t slot, std::uint64_t weight,
                                    std::uint64_t line_feeds, bool plain);
  std::optional<AnswerTooLarge> CheckTable() const;
  // Raises widest to weight, and the line's bytes with it; whether it did.
  bool Widen(std::uint64_t& widest, std::uint64_t weight);

  std::array<QuoteText GetLatestData::*, kFields> shown_{};
  std::size_t shown_count_ = 0;
  std::uint64_t other_lines_;
  std::uint64_t quotes_ = 0;
  std::uint64_t text_weight_ = 0;
  std::uint64_t line_feeds_ = 0;
  // Per shown field, the largest weight of its texts, and of those that may be drawn in fewer
  // columns than bytes.
  std::array<std::uint64_t, kFields> widest_{};
  std::array<std::uint64_t, kFields> widest_narrower_{};
  // The most bytes a table line may take. A cell is padded to its column's width, which is at
  // most the widest text's bytes. A plain text takes a column a byte, so its padding and it make
  // no more than that; a text drawn narrower than its bytes (wide or zero-width characters,
  // colour) may add its own bytes: the fixed bytes, the widest texts and the widest narrower ones.
  std::uint64_t line_bytes_;
};

}  // namespace quorvant
