// Measuring, cutting and label formatting of any bytes. The first byte gives the column limit
// (0 to 80), the second the measuring mode (odd: East Asian), the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "texttable/cell_text.h"
#include "textwidth/text_width.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvant::TextWidth;
  using quorvant::fuzz::Require;
  if (size < 2) return 0;
  const int limit = data[0] % 81;
  quorvant::fuzz::UseWidthMode(data[1] % 2 == 1);
  const std::string_view text = quorvant::fuzz::AsText(data + 2, size - 2);

  const int width = TextWidth(text);
  Require(width >= 0, "a width is never negative");
  const std::string cut = quorvant::CutToWidth(text, limit);
  Require(TextWidth(cut) <= limit, "the cut fits the limit");
  // Measured again after other texts, so that state left behind by one measurement shows.
  Require(TextWidth(text) == width, "measuring the same text twice gives the same width");
  Require(TextWidth(quorvant::FormatLabel(text)) >= 0, "a formatted label can be measured");
  return 0;
}
