#include "quotes/json_syntax_error.h"

#include <rapidjson/error/en.h>

#include <cctype>

#include "text/quoted_text.h"
#include "text/utf8.h"

namespace quorvant {
namespace {

struct SyntaxError {
  std::size_t position;  // of the offending character
  std::string expected;  // what the parser was looking for there
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// RapidJSON reports a broken literal or a lone minus sign as an invalid value at the character
// that broke it; the characters before it tell which.
SyntaxError InvalidValue(std::string_view json, std::size_t offset) {
  std::size_t start = offset;
  while (start > 0 && IsAsciiLetter(json[start - 1])) --start;
  if (start < offset) {
    for (std::string_view literal : {"true", "false", "null"}) {
      if (literal[0] == json[start] && offset - start < literal.size()) {
        return {offset, "in literal " + std::string(literal) + " (expecting '" +
                            literal[offset - start] + "')"};
      }
    }
  }
  if (offset > 0 && json[offset - 1] == '-') return {offset, "in numeric literal"};
  return {offset, "looking for beginning of value"};
}

SyntaxError Locate(std::string_view json, rapidjson::ParseErrorCode code, std::size_t offset) {
  switch (code) {
    case rapidjson::kParseErrorDocumentEmpty:
    case rapidjson::kParseErrorValueInvalid:
      return InvalidValue(json, offset);
    case rapidjson::kParseErrorDocumentRootNotSingular:
      return {offset, "after top-level value"};
    case rapidjson::kParseErrorObjectMissName:
      return {offset, "looking for beginning of object key string"};
    case rapidjson::kParseErrorObjectMissColon:
      return {offset, "after object key"};
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
      return {offset, "after object key:value pair"};
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
      return {offset, "after array element"};
    case rapidjson::kParseErrorNumberMissFraction:
    case rapidjson::kParseErrorNumberMissExponent:
      return {offset, "in numeric literal"};
    case rapidjson::kParseErrorStringMissQuotationMark:
      return {offset, "in string literal"};
    case rapidjson::kParseErrorStringEscapeInvalid:
      // Reported at the backslash of a bad escape, or at a raw control character.
      if (offset < json.size() && json[offset] == '\\')
        return {offset + 1, "in string escape code"};
      return {offset, "in string literal"};
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: {
      // Reported at the backslash of "\u"; the culprit is the first digit that is not hex.
      std::size_t position = offset + 2;
      while (position < json.size() && position < offset + 6 && IsHexDigit(json[position])) {
        ++position;
      }
      return {position, "in \\u hexadecimal character escape"};
    }
    default:
      return {offset, rapidjson::GetParseError_En(code)};
  }
}

// The character in single quotes, escaped the way QuotedText escapes it.
std::string QuotedCharacter(std::string_view json, std::size_t position) {
  const std::string quoted = QuotedText(json.substr(position, DecodeUtf8(json, position).length));
  std::string inner = quoted.substr(1, quoted.size() - 2);
  if (inner == "\\\"") inner = "\"";
  if (inner == "'") inner = "\\'";
  return "'" + inner + "'";
}

std::string Describe(std::string_view json, const SyntaxError& error) {
  if (error.position >= json.size()) return "unexpected end of JSON input";
  return "invalid character " + QuotedCharacter(json, error.position) + " " + error.expected;
}

}  // namespace

std::string JsonSyntaxErrorText(std::string_view json, rapidjson::ParseErrorCode code,
                                std::size_t offset) {
  return Describe(json, Locate(json, code, offset));
}

std::string JsonNestingErrorText(std::string_view json, std::size_t offset) {
  return Describe(json,
                  {offset, "beyond " + std::to_string(kMaxJsonNesting) + " levels of nesting"});
}

}  // namespace quorvant
