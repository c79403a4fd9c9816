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

}  // namespace quorvant
