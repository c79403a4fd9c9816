#pragma once

#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "quotes/quote_records.h"

namespace quorvant {

struct DecodedLatestBody {
  GetLatestBody body;  // empty when error is set
  // The answer being too large (see AnswerLimits); else the syntax error; else the first type
  // mismatch.
  std::optional<std::string> error;
};

// Decodes the bank's JSON answer. Keys match a field exactly or under simple case folding,
// unknown keys are ignored, null leaves a field as it is (and empties the quote list), and a
// value of the wrong kind fails the decoding once the whole text has been checked, in one pass
// over json. A quote text refers into json where it stands there as it is, which is nearly always,
// and otherwise to a text added to made, beyond json's end (TextOf finds either): both must
// outlive the quotes. A text is weighed against the answer's limits, for a table of that shape,
// before any copy of it is made. The quotes, the reader's stack and a text with escapes while it is
// read draw on memory, which may refuse them (AnswerTooLarge, thrown); made's texts on made's own.
DecodedLatestBody DecodeLatestBody(std::string_view json, MadeTexts& made,
                                   const QuoteTableShape& table, std::pmr::memory_resource& memory);

}  // namespace quorvant
