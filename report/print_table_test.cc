#include "report/print_table.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace quorvant {
namespace {

const std::string kNotes =
    "备注：\n"
    "1. 单位：人民币/100外币。\n"
    "2. 本牌价展示的汇率仅供参考，成交价以各地分行实际交易汇率为准。\n";

// The texts that the records refer to, kept for the whole test run.
QuoteTexts texts;

// A record of the texts of its fields, in their order.
GetLatestData Record(const std::array<std::string_view, 10>& fields) {
  GetLatestData quote;
  QuoteText* const refs[] = {&quote.CurrencyType, &quote.CurrencyCHName, &quote.CurrencyENName,
                             &quote.Reference,    &quote.ForeignBuy,     &quote.ForeignSell,
                             &quote.CashBuy,      &quote.CashSell,       &quote.PublishDate,
                             &quote.PublishTime};
  for (std::size_t i = 0; i < fields.size(); ++i) *refs[i] = texts.Add(fields[i]);
  return quote;
}

// The four rates end in 1 to 4 in the order their columns show them: spot buying, cash buying,
// spot selling, cash selling.
GetLatestData Quote(std::string_view name, std::string_view code, std::string_view rate) {
  const std::string r(rate);
  return Record({"", name, code, "", r + '1', r + '3', r + '2', r + '4', "2025-11-04", "10:30:00"});
}

std::string Print(const std::vector<GetLatestData>& quotes) {
  LatestQuotes latest;
  latest.data.assign(quotes.begin(), quotes.end());
  latest.texts = std::shared_ptr<const QuoteTexts>(std::shared_ptr<void>(), &texts);
  MemoryStream out;
  PrintTable(out, latest, *std::pmr::new_delete_resource());
  return out.text();
}

// The shape that the answer's limits count with is the table's: a quote line holds its shown texts,
// its fixed bytes but the headings' room (texts wider than the headings leave no room to them) and
// a line feed; the lines besides are the header's and the rules; the fields not shown are not.
TEST(PrintTableTest, TheShapeIsTheTableAsDrawn) {
  const std::string wide(20, 'w');
  const GetLatestData quote =
      Record({"hidden", wide, wide, "hidden", wide, wide, wide, wide, wide, wide});
  const QuoteTableShape shape = QuoteTableShapeOf();
  std::size_t headings = 0;
  for (const std::string_view heading : QuoteColumnHeaders) headings += heading.size();
  const std::string drawn = Print({quote, quote});
  const std::string table = drawn.substr(0, drawn.size() - kNotes.size());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < table.size(); start = table.find('\n', start) + 1) {
    lines.push_back(table.substr(start, table.find('\n', start) - start));
  }
  ASSERT_EQ(lines.size(), shape.other_lines + 2);
  EXPECT_EQ(lines[3].size(), shape.line_fixed_bytes - headings + 8 * wide.size()) << lines[3];
  EXPECT_EQ(lines[3].find('|'), 0u);
  EXPECT_EQ(table.find("hidden"), std::string::npos);
  EXPECT_EQ(shape.shown_fields.size(), 8u);
}

TEST(PrintTableTest, DrawsTheQuoteWithItsHeadingsAndNotes) {
  const GetLatestData usd = Record(
      {"", "美元", "USD", "", "710.52", "713.35", "707.68", "713.35", "2025-11-04", "10:30:00"});
  const std::string rule =
      "+------+------+------------+------------+------------+------------+---------------------+\n";
  EXPECT_EQ(Print({usd}), rule +
                              "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | "
                              "     发布时间       |\n" +
                              rule +
                              "| 美元 | USD  | 710.52     | 707.68     | 713.35     | 713.35     | "
                              "2025-11-04 10:30:00 |\n" +
                              rule + kNotes);
}

TEST(PrintTableTest, NoQuotesGiveTheHeaderAloneAndTheNotes) {
  // With no row to widen it, the last column is as wide as its heading: 8 cells, so 10 dashes.
  const std::string rule =
      "+------+------+------------+------------+------------+------------+----------+\n";
  EXPECT_EQ(Print({}),
            rule +
                "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | 发布时间 |\n" +
                rule + kNotes);
}

TEST(PrintTableTest, AnEmptyQuoteFillsItsRowWithSpaces) {
  // The empty date and time are still joined by a space, which is narrower than the heading's 8
  // cells.
  const std::string rule =
      "+------+------+------------+------------+------------+------------+----------+\n";
  EXPECT_EQ(Print({GetLatestData{}}),
            rule +
                "| 币种 | 缩写 | 现汇买入价 | 现钞买入价 | 现汇卖出价 | 现钞卖出价 | 发布时间 |\n" +
                rule +
                "|      |      |            |            |            |            |          |\n" +
                rule + kNotes);
}

TEST(PrintTableTest, KeepsTheBanksOrderAndDuplicatesAndTheColumnOrder) {
  GetLatestData no_time = Quote("欧元", "EUR", "1");
  no_time.PublishTime = {};
  const std::string table = Print(
      {Quote("美元", "USD", "7"), Quote("日元", "JPY", "4.6"), Quote("美元", "USD", "7"), no_time});
  EXPECT_NE(table.find("| 美元 | USD  | 71         | 72         | 73         | 74         | "
                       "2025-11-04 10:30:00 |\n"
                       "| 日元 | JPY  | 4.61       | 4.62       | 4.63       | 4.64       | "
                       "2025-11-04 10:30:00 |\n"
                       "| 美元 | USD  | 71         | 72         | 73         | 74         | "
                       "2025-11-04 10:30:00 |\n"
                       "| 欧元 | EUR  | 11         | 12         | 13         | 14         | "
                       "2025-11-04          |\n"),
            std::string::npos)
      << table;
}

}  // namespace
}  // namespace quorvant
