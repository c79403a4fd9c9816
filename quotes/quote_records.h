#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/made_texts.h"

namespace quorvant {

// Where a text of a quote stands: an offset into the answer's body, or beyond its end into the
// texts that decoding made (see QuoteTexts), and a size. Half the room of a view, which a large
// answer feels.
struct QuoteText {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;

  bool operator==(const QuoteText&) const = default;
};

// The text that text refers to, in body or among made's texts after it; empty for an empty one.
std::string_view TextOf(QuoteText text, std::string_view body, const MadeTexts& made);

// One currency's quote, every field exactly as the bank sends it, referring to texts that whoever
// holds the quotes keeps (see QuoteTexts).
struct GetLatestData {
  QuoteText CurrencyType;
  QuoteText CurrencyCHName;
  QuoteText CurrencyENName;
  QuoteText Reference;
  QuoteText ForeignBuy;
  QuoteText ForeignSell;
  QuoteText CashBuy;
  QuoteText CashSell;
  QuoteText PublishDate;
  QuoteText PublishTime;

  bool operator==(const GetLatestData&) const = default;
};

// How the quotes are drawn, as far as the answer's limits need to know it; the report says it
// (QuoteTableShapeOf). The shape of no table shows nothing and adds nothing.
struct QuoteTableShape {
  // What every line of the table may hold besides the quotes' texts: its frame and pads, the texts
  // the table adds to a quote's, and room for the headings, which can widen a column beyond its
  // texts.
  std::size_t line_fixed_bytes = 0;
  // The lines besides the quotes' own: the header's and the rules.
  std::size_t other_lines = 0;
  // The fields of a quote that the table shows.
  std::vector<QuoteText GetLatestData::*> shown_fields;
};

// The envelope of the bank's answer. What it holds comes from the memory that the decoder is given,
// the answer's budget in a run.
struct GetLatestBody {
  std::int32_t Code = 0;     // 0 means success
  std::pmr::string Message;  // never shown: kept as the bank sent it
  std::pmr::vector<GetLatestData> Data;
};

// The texts that quotes refer to: the answer's body, where a text that needs no change stands as it
// is, and the texts that decoding made anew (unescaped, or with invalid bytes replaced).
struct QuoteTexts {
  explicit QuoteTexts(std::string answer_body = {},
                      std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : body(std::move(answer_body)), made(memory) {}

  std::string body;
  MadeTexts made;

  std::string_view Text(QuoteText text) const { return TextOf(text, body, made); }
  // Keeps text among the made ones, and gives where it stands.
  QuoteText Add(std::string_view text);
};

// What GetLatest gives: the quotes, or the text of the error that ended the exchange.
struct LatestQuotes {
  std::pmr::vector<GetLatestData> data;
  std::optional<std::string> error;
  // What data refers to, apart, so that moving or copying the quotes moves no text.
  std::shared_ptr<const QuoteTexts> texts = nullptr;

  std::string_view Text(QuoteText text) const { return text.size == 0 ? "" : texts->Text(text); }
};

}  // namespace quorvant
