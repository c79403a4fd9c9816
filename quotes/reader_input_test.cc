#include "quotes/reader_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvant {
namespace {

using namespace std::string_literals;

// All that RapidJSON would read, as it reads it, up to the end of the text.
std::string ReadAll(std::string_view json) {
  ReaderInput input(json);
  std::string read;
  while (input.Tell() < json.size()) {
    const char next = input.Peek();
    EXPECT_EQ(input.Take(), next);
    read += next;
  }
  EXPECT_EQ(input.Take(), '\0');
  EXPECT_EQ(input.Tell(), json.size());
  return read;
}

TEST(ReaderInputTest, ReadsLoneSurrogatesAsTheReplacementCharacterAndAllElseInPlace) {
  const struct {
    std::string json;
    std::string read;
  } cases[] = {
      {R"("\ud800|\uDC00|\ud83d\ude00|\ud800\u0041|\\ud800|\ud8)",
       R"("\ufffd|\ufffd|\ud83d\ude00|\ufffd\u0041|\\ud800|\ud8)"},
      // An escaped quote does not end the string, and an escaped backslash begins no escape.
      {R"({"\"\ud800":"\\\udc00"})", R"({"\"\ufffd":"\\\ufffd"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAll(c.json), c.read) << c.json;
}

// The decoder keeps a printable ASCII text as it stands, unchecked: one byte that is not, at any
// place of a text of any length around the scan's eight-byte words, must be seen.
TEST(ReaderInputTest, TellsAPrintableAsciiTextByEveryByte) {
  const auto printable = [](const std::string& text) {
    const std::string json = "\"" + text + "\"";
    ReaderInput input(json);
    input.Take();
    input.TakePlainText();
    EXPECT_EQ(input.Take(), '"') << text;
    return input.TextIsPrintableAscii();
  };
  for (std::size_t size = 0; size <= 20; ++size) {
    const std::string text(size, '~');
    EXPECT_TRUE(printable(text)) << size;
    for (std::size_t i = 0; i < size; ++i) {
      for (const char other : {'\x7F', '\x80', '\xE4', '\xFF'}) {
        std::string changed = text;
        changed[i] = other;
        EXPECT_FALSE(printable(changed)) << size << " " << i;
      }
    }
  }
}

// What RapidJSON would find at fault, and where the stream stands then: at the character at
// fault, or past the number.
TEST(ReaderInputTest, TakesANumberWholeWhateverItsSize) {
  const std::string big(400, '9');
  const struct {
    std::string json;
    std::string number;
    rapidjson::ParseErrorCode fault;
  } cases[] = {
      {"-12.5e+3,", "-12.5e+3", rapidjson::kParseErrorNone},
      {"1E-400]", "1E-400", rapidjson::kParseErrorNone},
      {"-" + big + ".5", "-" + big + ".5", rapidjson::kParseErrorNone},
      // A leading zero ends the number: the digit after it is RapidJSON's to find at fault.
      {"01", "0", rapidjson::kParseErrorNone},
      {"-x", "-", rapidjson::kParseErrorValueInvalid},
      {big + ".e", big + ".", rapidjson::kParseErrorNumberMissFraction},
      {"1e+]", "1e+", rapidjson::kParseErrorNumberMissExponent},
  };
  for (const auto& c : cases) {
    ReaderInput input(c.json);
    EXPECT_EQ(input.TakeNumber(), c.fault) << c.json;
    EXPECT_EQ(input.Number(), c.number) << c.json;
    EXPECT_EQ(input.Tell(), c.number.size()) << c.json;
  }
}

}  // namespace
}  // namespace quorvant
