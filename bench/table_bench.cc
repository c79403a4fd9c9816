// Draws the quote table with many rows to a stream that drops its input. The rows vary as a
// long table's would. No width is kept: every cell is measured when the table is laid out and
// again when it is drawn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"
#include "texttable/text_table.h"

namespace quorvant {
namespace {

class DiscardStream final : public OutputStream {
 public:
  void Write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
};

std::string Rate(int hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

std::vector<std::string> QuoteRow(int index) {
  static const char* const kNames[][2] = {
      {"美元", "USD"}, {"欧元", "EUR"},       {"日元", "JPY"},     {"港币", "HKD"},
      {"英镑", "GBP"}, {"澳大利亚元", "AUD"}, {"新西兰元", "NZD"}, {"瑞士法郎", "CHF"}};
  const auto& name = kNames[index % 8];
  const int rate = 70000 + index % 9973;
  char published[32];
  std::snprintf(published, sizeof published, "2025-11-%02d %02d:%02d:%02d", 1 + index / 86400 % 28,
                index / 3600 % 24, index / 60 % 60, index % 60);
  return {name[0],          name[1],          Rate(rate), Rate(rate - 284),
          Rate(rate + 283), Rate(rate + 283), published};
}

void BM_DrawQuoteTable(benchmark::State& state) {
  const int row_count = static_cast<int>(state.range(0));
  std::vector<std::vector<std::string>> texts;
  for (int i = 0; i < row_count; ++i) texts.push_back(QuoteRow(i));
  // The table refers to the texts, as the quote report's table refers to the quotes'.
  std::vector<std::vector<std::string_view>> rows;
  for (const std::vector<std::string>& row : texts) rows.emplace_back(row.begin(), row.end());
  const std::vector<std::string> headings = {"币种",       "缩写",       "现汇买入价", "现钞买入价",
                                             "现汇卖出价", "现钞卖出价", "发布时间"};
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  DiscardStream out;

  for (auto _ : state) {
    TextTable table(out, *std::pmr::new_delete_resource());
    table.DefineHeader(headings);
    table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
    table.ApplySettings(update);
    for (const std::vector<std::string_view>& row : rows) table.AddRow(row);
    table.DrawTable();
  }
  state.SetItemsProcessed(state.iterations() * row_count);
}

BENCHMARK(BM_DrawQuoteTable)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvant
