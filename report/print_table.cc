#include "report/print_table.h"

#include <string>
#include <utility>

#include "report/terminal_safe_text.h"
#include "texttable/text_table.h"

namespace quorvant {
namespace {

// One row per quote.
void AddQuoteRows(TextTable& table, const std::vector<GetLatestData>& quotes) {
  for (const GetLatestData& quote : quotes) {
    // The bank's texts reach the user's terminal: only colour may steer it.
    std::vector<std::string> row;
    row.reserve(QuoteColumnHeaders.size());
    for (const std::string_view text :
         {quote.CurrencyCHName, quote.CurrencyENName, quote.ForeignBuy, quote.CashBuy,
          quote.ForeignSell, quote.CashSell}) {
      row.push_back(TerminalSafeText(std::string(text)));
    }
    std::string published(quote.PublishDate);
    published.append(" ").append(quote.PublishTime);
    row.push_back(TerminalSafeText(std::move(published)));
    table.AddRow(std::move(row));
  }
}

}  // namespace

void PrintTable(OutputStream& out, const std::vector<GetLatestData>& quotes) {
  TextTable table(out);
  // The header is prepared now, under the table's defaults; the row settings come after.
  table.DefineHeader({QuoteColumnHeaders.begin(), QuoteColumnHeaders.end()});
  table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  table.ApplySettings(update);
  AddQuoteRows(table, quotes);
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
