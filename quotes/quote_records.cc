/*
 * Maps text references to views and back, over one range of offsets: the body first, then the made
 * texts.
 */
#include "quotes/quote_records.h"

namespace quorvant {

std::string_view TextOf(QuoteText text, std::string_view body, const MadeTexts& made) {
  if (text.size == 0) return {};
  if (text.offset < body.size()) return body.substr(text.offset, text.size);
  return made.At(text.offset - body.size(), text.size);
}

QuoteText QuoteTexts::Add(std::string_view text) {
  const std::string_view added = made.Add({text});
  // With a body of 100 bytes, place 5 becomes offset 105.
  return {static_cast<std::uint32_t>(body.size() + made.PlaceOf(added)),
          static_cast<std::uint32_t>(added.size())};
}

}  // namespace quorvant
