// The quote report of any records. The first byte gives the measuring mode (odd: East Asian);
// in the rest, 0xff bytes separate the records and NUL bytes the fields of a record, which fill
// GetLatestData's ten fields in order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "output/output_stream.h"
#include "report/print_table.h"
#include "textwidth/text_width.h"

namespace {

using quorvant::GetLatestData;
using quorvant::fuzz::Require;

constexpr quorvant::QuoteText GetLatestData::*kFields[] = {
    &GetLatestData::CurrencyType, &GetLatestData::CurrencyCHName, &GetLatestData::CurrencyENName,
    &GetLatestData::Reference,    &GetLatestData::ForeignBuy,     &GetLatestData::ForeignSell,
    &GetLatestData::CashBuy,      &GetLatestData::CashSell,       &GetLatestData::PublishDate,
    &GetLatestData::PublishTime,
};

// The records refer to their fields, which texts keeps.
quorvant::LatestQuotes Records(std::string_view text) {
  auto texts = std::make_shared<quorvant::QuoteTexts>();
  quorvant::LatestQuotes records;
  for (const std::string& record : quorvant::fuzz::SplitAt(text, '\xff')) {
    GetLatestData& quote = records.data.emplace_back();
    const std::vector<std::string> fields = quorvant::fuzz::SplitAt(record, '\0');
    for (std::size_t i = 0; i < fields.size() && i < std::size(kFields); ++i) {
      quote.*kFields[i] = texts->Add(fields[i]);
    }
  }
  records.texts = std::move(texts);
  return records;
}

// Whether every ESC in text opens an SGR sequence: ESC '[', parameters of digits, ';' and ':',
// then 'm'. Any other sequence could move the cursor or retitle the terminal.
bool EscapesAreSgrOnly(std::string_view text) {
  for (std::size_t esc = text.find('\x1b'); esc != std::string_view::npos;
       esc = text.find('\x1b', esc + 1)) {
    const std::size_t end = text.find_first_not_of("0123456789;:", esc + 2);
    if (text.substr(esc + 1, 1) != "[" || end == std::string_view::npos || text[end] != 'm') {
      return false;
    }
  }
  return true;
}

// ESC is left to EscapesAreSgrOnly.
bool HasOtherC0Control(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\x1b') return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  quorvant::fuzz::UseWidthMode(data[0] % 2 == 1);
  quorvant::MemoryStream out;
  quorvant::PrintTable(out, Records(quorvant::fuzz::AsText(data + 1, size - 1)),
                       *std::pmr::new_delete_resource());
  const std::string& text = out.text();

  Require(text.ends_with('\n'), "the report ends with a line feed");
  std::vector<std::string> lines = quorvant::fuzz::SplitAt(text, '\n');
  lines.pop_back();  // the nothing after the last line feed
  const std::size_t notes = quorvant::QuoteNotes.size();
  Require(lines.size() > notes, "a table comes before the notes");
  const std::size_t table_lines = lines.size() - notes;
  for (std::size_t i = 0; i < notes; ++i) {
    Require(lines[table_lines + i] == quorvant::QuoteNotes[i], "the notes close the report");
  }
  const int width = quorvant::TextWidth(lines[0]);
  for (std::size_t i = 0; i < table_lines; ++i) {
    Require(lines[i].starts_with('+') || lines[i].starts_with('|'), "table lines are framed");
    Require(quorvant::TextWidth(lines[i]) == width, "every table line is as wide as the first");
  }
  for (const std::string& line : lines) {
    Require(line.find('\x1b') == std::string::npos || line.ends_with("\x1b[0m"),
            "a line that holds an escape ends with a reset");
  }
  Require(!HasOtherC0Control(text), "no C0 control but line feed and ESC is written");
  Require(EscapesAreSgrOnly(text), "no escape sequence but SGR is written");
  return 0;
}
