#include "report/print_table.h"

#include "texttable/text_table.h"

namespace quorvant {

void PrintTable(OutputStream& out, const std::vector<GetLatestData>& quotes) {
  TextTable table(out);
  // The header is prepared now, under the table's defaults; the row settings come after.
  table.DefineHeader({QuoteColumnHeaders.begin(), QuoteColumnHeaders.end()});
  table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  table.ApplySettings(update);
  for (const GetLatestData& quote : quotes) {
    table.AddRow({quote.CurrencyCHName, quote.CurrencyENName, quote.ForeignBuy, quote.CashBuy,
                  quote.ForeignSell, quote.CashSell, quote.PublishDate + " " + quote.PublishTime});
  }
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
