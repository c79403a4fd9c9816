#include "report/print_table.h"

#include <string>
#include <string_view>

#include "text/terminal_safe_text.h"
#include "texttable/text_table.h"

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
void AddQuoteRows(TextTable& table, std::span<const GetLatestData> quotes, MadeTexts& made) {
  for (const GetLatestData& quote : quotes) {
    const std::string_view published = made.Add({quote.PublishDate, " ", quote.PublishTime});
    table.AddRow({Shown(quote.CurrencyCHName, made), Shown(quote.CurrencyENName, made),
                  Shown(quote.ForeignBuy, made), Shown(quote.CashBuy, made),
                  Shown(quote.ForeignSell, made), Shown(quote.CashSell, made),
                  Shown(published, made)});
  }
}

}  // namespace

void PrintTable(OutputStream& out, std::span<const GetLatestData> quotes) {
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
