#pragma once

#include <rapidjson/error/error.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant {

// The message for a syntax error that RapidJSON reported in json: "unexpected end of JSON input"
// when the error lies at the end of the input, otherwise the offending character and what was
// expected there, e.g. "invalid character '<' looking for beginning of value".
std::string JsonSyntaxErrorText(std::string_view json, rapidjson::ParseErrorCode code,
                                std::size_t offset);

// How deeply arrays and objects may nest: far beyond any real answer, and shallow enough that the
// parser's stack stays small.
inline constexpr int kMaxJsonNesting = 10'000;

// The message for the array or object that opens at offset in json one level deeper than
// kMaxJsonNesting, e.g. "invalid character '[' beyond 10000 levels of nesting".
std::string JsonNestingErrorText(std::string_view json, std::size_t offset);

}  // namespace quorvant
