#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvant {

// One currency's quote, every field exactly as the bank sends it.
struct GetLatestData {
  std::string CurrencyType;
  std::string CurrencyCHName;
  std::string CurrencyENName;
  std::string Reference;
  std::string ForeignBuy;
  std::string ForeignSell;
  std::string CashBuy;
  std::string CashSell;
  std::string PublishDate;
  std::string PublishTime;

  bool operator==(const GetLatestData&) const = default;
};

// The envelope of the bank's answer.
struct GetLatestBody {
  std::int32_t Code = 0;  // 0 means success
  std::string Message;    // never shown: kept as the bank sent it
  std::vector<GetLatestData> Data;
};

// What GetLatest gives: the quotes, or the text of the error that ended the exchange.
struct LatestQuotes {
  std::vector<GetLatestData> data;
  std::optional<std::string> error;
};

}  // namespace quorvant
