#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textwidth/made_texts.h"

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

// The envelope of the bank's answer. What it holds comes from the default memory resource of the
// time it is filled, the answer's budget in a run.
struct GetLatestBody {
  std::int32_t Code = 0;     // 0 means success
  std::pmr::string Message;  // never shown: kept as the bank sent it
  std::pmr::vector<GetLatestData> Data;
};

// The texts that quotes refer to: the answer's body, where a text that needs no change stands as it
// is, and the texts that decoding made anew (unescaped, or with invalid bytes replaced).
struct QuoteTexts {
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
