#pragma once

#include <array>
#include <memory_resource>
#include <string_view>

#include "output/output_stream.h"
#include "quotes/quote_records.h"

namespace quorvant {

// The column headings, in column order: currency, abbreviation, spot and cash buying rates,
// spot and cash selling rates, publication time.
inline constexpr std::array<std::string_view, 7> QuoteColumnHeaders = {
    "币种", "缩写", "现汇买入价", "现钞买入价", "现汇卖出价", "现钞卖出价", "发布时间"};

// The lines printed under the table: rates are yuan per 100 units of foreign currency, and for
// reference only.
inline constexpr std::array<std::string_view, 3> QuoteNotes = {
    "备注：", "1. 单位：人民币/100外币。",
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。"};

// The shape of the table that PrintTable draws.
QuoteTableShape QuoteTableShapeOf();

// Writes the quotes as a framed table, one row per quote in the order given, then the notes. What
// the table holds is taken from memory before its first line is written, so that a refusal (such
// as the answer's budget throws) leaves nothing written.
void PrintTable(OutputStream& out, const LatestQuotes& quotes, std::pmr::memory_resource& memory);

}  // namespace quorvant
