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

TEST(ReaderInputTest, ReadsNumbersAndLoneSurrogatesOtherwiseInPlace) {
  const struct {
    std::string json;
    std::string read;
  } cases[] = {
      {R"({"a":12.5e+3,"b":-7})", R"({"a":0      ,"b":0 })"},
      // A number ends after a leading zero: RapidJSON still finds the digit after it at fault.
      {"[0,-0,1E9,01]", "[0,0 ,0  ,00]"},
      // Digits in strings are text, also after an escaped quote or backslash.
      {R"({"1":"-2.5","\"3":4,"\\":5})", R"({"1":"-2.5","\"3":0,"\\":0})"},
      {R"("\ud800|\uDC00|\ud83d\ude00|\ud800\u0041|\\ud800|\ud8)",
       R"("\ufffd|\ufffd|\ud83d\ude00|\ufffd\u0041|\\ud800|\ud8)"},
      // A faulty number stays, and so does the character at fault, even one that could start a
      // number or a string: "1.-5" must not read as "1.0".
      {"[-,1.,1e+]", "[-,1.,1e+]"},
      {"[1.-5,-", "[1.-0,-"},
      {"[1.\"2\"]", "[1.\"0\"]"},
  };
  for (const auto& c : cases) {
    const std::string read = ReadAll(c.json);
    EXPECT_EQ(read.size(), c.json.size()) << c.json;
    EXPECT_EQ(read, c.read) << c.json;
  }
}

TEST(ReaderInputTest, KeepsTheWholeNumberOfItsStandIn) {
  const std::string big(400, '9');
  for (const std::string& number : {"-12.5e+3"s, "1E-400"s, "0"s, "-" + big + ".5"}) {
    const std::string json = "[" + number + "]";
    ReaderInput input(json);
    input.Take();
    EXPECT_EQ(input.Take(), '0');
    EXPECT_EQ(input.Number(), number);
  }
}

}  // namespace
}  // namespace quorvant
