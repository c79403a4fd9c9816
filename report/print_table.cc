#include "report/print_table.h"

#include <deque>
#include <string>
#include <string_view>

#include "texttable/text_table.h"
#include "textwidth/terminal_safe_text.h"

namespace quorvant {
namespace {

// A text as the table shows it: the bank's texts reach the user's terminal, where only colour
// may steer it. A text that is safe already is shown where it is; a made one is kept in made.
std::string_view Shown(std::string_view text, std::deque<std::string>& made) {
  if (IsTerminalSafe(text)) return text;
  return made.emplace_back(TerminalSafeText(std::string(text)));
}

// One row per quote, referring to the quotes' texts. Each quote's publication date and time are
// joined in published, whose room is reserved at once so that it never moves.
void AddQuoteRows(TextTable& table, const std::vector<GetLatestData>& quotes,
                  std::string& published, std::deque<std::string>& made) {
  std::size_t published_size = 0;
  for (const GetLatestData& quote : quotes) {
    published_size += quote.PublishDate.size() + 1 + quote.PublishTime.size();
  }
  published.reserve(published_size);
  for (const GetLatestData& quote : quotes) {
    const std::size_t start = published.size();
    published.append(quote.PublishDate).append(" ").append(quote.PublishTime);
    table.AddRow({Shown(quote.CurrencyCHName, made), Shown(quote.CurrencyENName, made),
                  Shown(quote.ForeignBuy, made), Shown(quote.CashBuy, made),
                  Shown(quote.ForeignSell, made), Shown(quote.CashSell, made),
                  Shown(std::string_view(published).substr(start), made)});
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
  std::string published;
  std::deque<std::string> made;
  AddQuoteRows(table, quotes, published, made);
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
