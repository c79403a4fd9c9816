#include "report/print_table.h"

#include <string>
#include <string_view>

#include "texttable/text_table.h"
#include "textwidth/terminal_safe_text.h"

namespace quorvant {
namespace {

// A text as the table shows it: the bank's texts reach the user's terminal, where only colour
// may steer it. A text that is safe already is shown where it is; a made one is kept in made.
std::string_view Shown(std::string_view text, MadeTexts& made) {
  if (IsTerminalSafe(text)) return text;
  return made.Add(TerminalSafeSize(text),
                  [text](std::pmr::string& safe) { AppendTerminalSafeText(safe, text); });
}

// One row per quote, referring to the quotes' texts or, where the table shows another, to made.
void AddQuoteRows(TextTable& table, const LatestQuotes& quotes, MadeTexts& made) {
  for (const GetLatestData& quote : quotes.data) {
    const auto shown = [&](QuoteText text) { return Shown(quotes.Text(text), made); };
    const std::string_view published =
        made.Add({quotes.Text(quote.PublishDate), " ", quotes.Text(quote.PublishTime)});
    table.AddRow({shown(quote.CurrencyCHName), shown(quote.CurrencyENName), shown(quote.ForeignBuy),
                  shown(quote.CashBuy), shown(quote.ForeignSell), shown(quote.CashSell),
                  Shown(published, made)});
  }
}

}  // namespace

void PrintTable(OutputStream& out, const LatestQuotes& quotes) {
  TextTable table(out);
  // The header is prepared now, under the table's defaults; the row settings come after.
  table.DefineHeader({QuoteColumnHeaders.begin(), QuoteColumnHeaders.end()});
  table.SetFrame(FrameSettings{}, GlyphsForStyle(1));
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  table.ApplySettings(update);
  MadeTexts made;
  AddQuoteRows(table, quotes, made);
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
