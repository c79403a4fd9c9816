#include "report/print_table.h"

#include "report/terminal_safe_text.h"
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
    // The bank's texts reach the user's terminal: only colour may steer it.
    table.AddRow({TerminalSafeText(quote.CurrencyCHName), TerminalSafeText(quote.CurrencyENName),
                  TerminalSafeText(quote.ForeignBuy), TerminalSafeText(quote.CashBuy),
                  TerminalSafeText(quote.ForeignSell), TerminalSafeText(quote.CashSell),
                  TerminalSafeText(quote.PublishDate + " " + quote.PublishTime)});
  }
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
