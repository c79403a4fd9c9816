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

// One currency's quote, every field exactly as the bank sends it. The fields refer to texts that
// whoever holds the quotes keeps (see QuoteTexts).
struct GetLatestData {
  std::string_view CurrencyType;
  std::string_view CurrencyCHName;
  std::string_view CurrencyENName;
  std::string_view Reference;
  std::string_view ForeignBuy;
  std::string_view ForeignSell;
  std::string_view CashBuy;
  std::string_view CashSell;
  std::string_view PublishDate;
  std::string_view PublishTime;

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
  std::vector<std::string_view GetLatestData::*> shown_fields;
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
  QuoteTexts(std::string answer_body, std::pmr::memory_resource* memory)
      : body(std::move(answer_body)), made(memory) {}

  std::string body;
  MadeTexts made;
};

// What GetLatest gives: the quotes, or the text of the error that ended the exchange.
struct LatestQuotes {
  std::pmr::vector<GetLatestData> data;
  std::optional<std::string> error;
  // What data refers to, apart, so that moving or copying the quotes moves no text.
  std::shared_ptr<const QuoteTexts> texts = nullptr;
};

}  // namespace quorvant
