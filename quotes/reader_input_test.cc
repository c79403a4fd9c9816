#include "quotes/reader_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvant {
namespace {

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

// text n times over.
std::string Times(std::size_t n, std::string_view text) {
  std::string repeated;
  for (std::size_t i = 0; i < n; ++i) repeated += text;
  return repeated;
}

TEST(ReaderInputTest, ReadsNumbersAndLoneSurrogatesOtherwiseInPlace) {
  // More stand-ins than are found at once, of either kind.
  const std::size_t many = ReaderInput::kStandInsAhead + 1;
  const struct {
    std::string json;
    std::string read;
  } cases[] = {
      {R"({"a":12.5e+3,"b":-7})", R"({"a":0      ,"b":0 })"},
      // A number ends after a leading zero: RapidJSON still finds the digit after it at fault.
      {"[0,-0,1E9,01]", "[0,0 ,0  ,00]"},
      // Digits in strings are text, also after an escaped quote.
      {R"({"1":"-2.5","\"3":4})", R"({"1":"-2.5","\"3":0})"},
      {R"("\ud800|\uDC00|\ud83d\ude00|\ud800\u0041|\\ud800|\ud8)",
       R"("\ufffd|\ufffd|\ud83d\ude00|\ufffd\u0041|\\ud800|\ud8)"},
      // A faulty number stays, and so does the character at fault, even one that could start a
      // number: "1.-5" must not read as "1.0".
      {"[-,1.,1e+]", "[-,1.,1e+]"},
      {"[1.-5,-", "[1.-0,-"},
      {"[" + Times(many, "1,") + "-2.5]", "[" + Times(many, "0,") + "0   ]"},
      {"[\"" + Times(many, "\\udc00") + "\",12]", "[\"" + Times(many, "\\ufffd") + "\",0 ]"},
  };
  for (const auto& c : cases) {
    const std::string read = ReadAll(c.json);
    EXPECT_EQ(read.size(), c.json.size()) << c.json;
    EXPECT_EQ(read, c.read) << c.json;
  }
}

TEST(NumberAtTest, FindsTheWholeNumberAtItsStandIn) {
  const std::string big(400, '9');
  const struct {
    std::string json;
    std::size_t start;
    std::string number;
  } cases[] = {
      {R"({"a":-12.5e+3})", 5, "-12.5e+3"},
      {"[1E-400,2]", 1, "1E-400"},
      {"[01]", 1, "0"},
      {"-" + big + ".5", 0, "-" + big + ".5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberAt(c.json, c.start), c.number) << c.json;
  }
}

}  // namespace
}  // namespace quorvant
