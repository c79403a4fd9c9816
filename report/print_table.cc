#include "report/print_table.h"

#include <array>
#include <string>
#include <string_view>

#include "text/terminal_safe_text.h"
#include "texttable/table_drawing.h"
#include "texttable/text_table.h"

namespace quorvant {
namespace {

// The fields that the columns show one each, in column order; the last column joins the
// publication date and time with a space.
constexpr std::array<QuoteText GetLatestData::*, 6> kOneFieldColumns = {
    &GetLatestData::CurrencyCHName, &GetLatestData::CurrencyENName, &GetLatestData::ForeignBuy,
    &GetLatestData::CashBuy,        &GetLatestData::ForeignSell,    &GetLatestData::CashSell};
constexpr std::string_view kDateTimeSeparator = " ";

FrameGlyphs QuoteGlyphs() { return GlyphsForStyle(1); }

// The rows' settings; the header is prepared under the table's defaults.
TableSettings QuoteRowSettings() {
  TableSettings update;
  update.rowSection.sectionAlignment = "left";
  return update;
}

// A text as the table shows it: the bank's texts reach the user's terminal, where only colour
// may steer it. A text that is safe already is shown where it is; a made one is kept in made.
std::string_view Shown(std::string_view text, MadeTexts& made) {
  if (IsTerminalSafe(text)) return text;
  return made.Add(TerminalSafeSize(text),
                  [text](std::pmr::string& safe) { AppendTerminalSafeText(safe, text); });
}

// One row per quote, referring to the quotes' texts or, where the table shows another, to made.
void AddQuoteRows(TextTable& table, const LatestQuotes& quotes, MadeTexts& made) {
  std::array<std::string_view, QuoteColumnHeaders.size()> row;
  for (const GetLatestData& quote : quotes.data) {
    for (std::size_t c = 0; c < kOneFieldColumns.size(); ++c) {
      row[c] = Shown(quotes.Text(quote.*kOneFieldColumns[c]), made);
    }
    row.back() = Shown(made.Add({quotes.Text(quote.PublishDate), kDateTimeSeparator,
                                 quotes.Text(quote.PublishTime)}),
                       made);
    table.AddRow(row);
  }
}

}  // namespace

QuoteTableShape QuoteTableShapeOf() {
  QuoteTableShape shape;
  shape.line_fixed_bytes =
      LineFixedBytes(QuoteGlyphs(), MergeOntoDefaults(QuoteRowSettings()).rowSection,
                     QuoteColumnHeaders.size()) +
      kDateTimeSeparator.size();
  for (const std::string_view heading : QuoteColumnHeaders) {
    shape.line_fixed_bytes += heading.size();
  }
  shape.other_lines = 4;  // the header's line, and the top, header and bottom rules
  shape.shown_fields.assign(kOneFieldColumns.begin(), kOneFieldColumns.end());
  shape.shown_fields.push_back(&GetLatestData::PublishDate);
  shape.shown_fields.push_back(&GetLatestData::PublishTime);
  return shape;
}

void PrintTable(OutputStream& out, const LatestQuotes& quotes, std::pmr::memory_resource& memory) {
  TextTable table(out, memory);
  // The header is prepared now, under the table's defaults; the row settings come after.
  table.DefineHeader({QuoteColumnHeaders.begin(), QuoteColumnHeaders.end()});
  table.SetFrame(FrameSettings{}, QuoteGlyphs());
  table.ApplySettings(QuoteRowSettings());
  MadeTexts made(&memory);
  AddQuoteRows(table, quotes, made);
  table.DrawTable();

  std::string notes;
  for (std::string_view line : QuoteNotes) notes.append(line).append("\n");
  out.Write(notes);
}

}  // namespace quorvant
