#include "report/print_table.h"

#include <utility>

#include "texttable/text_table.h"
#include "textwidth/terminal_safe_text.h"

namespace quorvant {
namespace {

// One row per quote, its texts moved into the table; the quotes end with the call.
void AddQuoteRows(TextTable& table, std::vector<GetLatestData> quotes) {
  for (GetLatestData& quote : quotes) {
    // The bank's texts reach the user's terminal: only colour may steer it.
    std::vector<std::string> row;
    row.reserve(QuoteColumnHeaders.size());
    for (std::string* text : {&quote.CurrencyCHName, &quote.CurrencyENName, &quote.ForeignBuy,
                              &quote.CashBuy, &quote.ForeignSell, &quote.CashSell}) {
      row.push_back(TerminalSafeText(std::move(*text)));
    }
    quote.PublishDate.append(" ").append(std::exchange(quote.PublishTime, {}));
    row.push_back(TerminalSafeText(std::move(quote.PublishDate)));
    table.AddRow(std::move(row));
  }
}

}  // namespace

void PrintTable(OutputStream& out, std::vector<GetLatestData> quotes) {
  TextTable table(out);
  // The header is prepared now, under the table's defaults; the row settings come after.
  table.DefineHeader({QuoteColumnHeaders.begin(), QuoteColumnHeaders.end()});
  table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  table.ApplySettings(update);
  AddQuoteRows(table, std::move(quotes));
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
