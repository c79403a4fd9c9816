#include "quotes/latest_body_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace std::string_literals;
using namespace std::string_view_literals;

// The texts that decoding makes, kept for the whole test run so that every quote stays valid.
MadeTexts made_texts;

DecodedLatestBody Decode(std::string_view json) {
  return DecodeLatestBody(json, made_texts, {}, *std::pmr::new_delete_resource());
}

// A quote's texts, in the order of its fields.
using QuoteFields = std::array<std::string_view, 10>;

QuoteFields TextsOf(const GetLatestData& quote, std::string_view json, const MadeTexts& made) {
  QuoteText GetLatestData::*const fields[] = {
      &GetLatestData::CurrencyType, &GetLatestData::CurrencyCHName, &GetLatestData::CurrencyENName,
      &GetLatestData::Reference,    &GetLatestData::ForeignBuy,     &GetLatestData::ForeignSell,
      &GetLatestData::CashBuy,      &GetLatestData::CashSell,       &GetLatestData::PublishDate,
      &GetLatestData::PublishTime,
  };
  QuoteFields texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = TextOf(quote.*fields[i], json, made);
  return texts;
}

std::vector<QuoteFields> TextsOf(const DecodedLatestBody& decoded, std::string_view json) {
  std::vector<QuoteFields> quotes;
  for (const GetLatestData& quote : decoded.body.Data) {
    quotes.push_back(TextsOf(quote, json, made_texts));
  }
  return quotes;
}

QuoteFields CashBuy(std::string_view value) {
  QuoteFields quote;
  quote[6] = value;
  return quote;
}

QuoteFields ChineseName(std::string_view value) {
  QuoteFields quote;
  quote[1] = value;
  return quote;
}

TEST(DecodeLatestBodyTest, FillsEveryFieldOfAQuote) {
  const std::string_view json = R"({"code":0,"message":"ok","data":[
      {"currencyType":"014","currencyCHName":"美元","currencyENName":"USD","reference":"r",
       "foreignBuy":"718.93","foreignSell":"721.93","cashBuy":"712.85","cashSell":"721.93",
       "publishDate":"2024-05-17","publishTime":"10:30:01"}]})";
  const DecodedLatestBody decoded = Decode(json);
  ASSERT_FALSE(decoded.error) << *decoded.error;
  EXPECT_EQ(decoded.body.Code, 0);
  EXPECT_EQ(decoded.body.Message, "ok");
  const QuoteFields expected{"014",    "美元",   "USD",    "r",          "718.93",
                             "721.93", "712.85", "721.93", "2024-05-17", "10:30:01"};
  EXPECT_THAT(TextsOf(decoded, json), ElementsAre(expected));
}

TEST(DecodeLatestBodyTest, AcceptsWhatTheRulesAllow) {
  const std::string big_integer(400, '9');
  const struct {
    std::string json;
    int code;
    std::vector<QuoteFields> data;
  } cases[] = {
      {"null", 0, {}},
      {" \t\r\n{\"code\":0} \n", 0, {}},
      {R"({"code":0,"data":null})", 0, {}},
      {R"({"code":0,"data":[]})", 0, {}},
      {R"({"code":-0})", 0, {}},
      {R"({"code":-2147483648})", -2147483648, {}},
      {R"({"code":2147483647})", 2147483647, {}},
      // Keys match under case folding; U+017F (long s) folds to s.
      {R"({"CODE":7,"Data":[{"CASHBUY":"1"},{"ca\u017fhbuy":"2"}]})",
       7,
       {CashBuy("1"), CashBuy("2")}},
      // null leaves a field as it is; a null quote is an empty one.
      {R"({"code":3,"code":null,"data":[null,{"cashBuy":"1","cashBuy":null}]})",
       3,
       {{}, CashBuy("1")}},
      // The last occurrence of a key wins; a second "data" starts the list afresh.
      {R"({"code":1,"code":0,"data":[{"cashBuy":"1"}],"data":[{"cashBuy":"2","cashBuy":"3"}]})",
       0,
       {CashBuy("3")}},
      {R"({"data":[{"cashBuy":"1"}],"data":null})", 0, {}},
      // Unknown keys are skipped at every level, whatever they hold.
      {R"({"x":{"code":1,"data":[1]},"data":[{"y":[{"cashBuy":2}],"cashBuy":"3","z":{}}],"w":[null,true,"s"]})",
       0,
       {CashBuy("3")}},
      // Deep nesting where the answer holds nothing of ours, up to the limit.
      {R"({"x":)" + std::string(1'000, '[') + std::string(1'000, ']') + R"(,"code":4})", 4, {}},
      {R"({"x":)" + std::string(9'999, '[') + std::string(9'999, ']') + R"(,"code":4})", 4, {}},
      // JSON sets no limit to numbers.
      {R"({"x":1e400,"y":-)" + big_integer + R"(.5E+999,"code":0})", 0, {}},
      {R"({"data":[{"currencyCHName":"\u7f8e\u5143 \"q\" \\ \/ \b\f\n\r\t"}]})",
       0,
       {ChineseName("美元 \"q\" \\ / \b\f\n\r\t")}},
      {R"({"data":[{"currencyCHName":"a\u0000b"}]})", 0, {ChineseName("a\0b"sv)}},
      // Invalid UTF-8 and escaped lone surrogates become U+FFFD, one for each.
      {"{\"data\":[{\"currencyCHName\":\"a\xff\xfe"
       "b\xe7\xbe\"}]}",
       0,
       {ChineseName("a\uFFFD\uFFFDb\uFFFD\uFFFD")}},
      {R"({"data":[{"currencyCHName":"\ud800|\udc00x|\ud83d\ude00|\ud800\ud83d\ude00|\ud800\u0041"}]})",
       0,
       {ChineseName("\uFFFD|\uFFFDx|\U0001F600|\uFFFD\U0001F600|\uFFFDA")}},
  };
  for (const auto& c : cases) {
    const DecodedLatestBody decoded = Decode(c.json);
    ASSERT_FALSE(decoded.error) << c.json << ": " << *decoded.error;
    EXPECT_EQ(decoded.body.Code, c.code) << c.json;
    EXPECT_THAT(TextsOf(decoded, c.json), ElementsAreArray(c.data)) << c.json;
  }
}

// Numbers too big for a double once made each of them cost a pass over the whole answer.
TEST(DecodeLatestBodyTest, DecodesManyBigNumbersInOnePass) {
  std::string json = R"({"code":5,"x":[1e999)";
  for (int i = 1; i < 20'000; ++i) json += ",1e999";
  json += "]}";
  const auto start = std::chrono::steady_clock::now();
  const DecodedLatestBody decoded = Decode(json);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_FALSE(decoded.error) << *decoded.error;
  EXPECT_EQ(decoded.body.Code, 5);
}

// A text is held once: where it stands in the answer as it is, else made anew.
TEST(DecodeLatestBodyTest, TextsThatStandAsTheyAreReferIntoTheAnswer) {
  MadeTexts made;
  const std::string json =
      R"({"data":[{"cashBuy":"712.85","cashSell":"7\u0031","currencyCHName":"a)"
      "\x80"
      R"("}]})";
  const DecodedLatestBody decoded =
      DecodeLatestBody(json, made, {}, *std::pmr::new_delete_resource());
  ASSERT_FALSE(decoded.error) << *decoded.error;
  const QuoteFields quote = TextsOf(decoded.body.Data.at(0), json, made);
  EXPECT_EQ(quote[6].data(), json.data() + json.find("712.85"));
  EXPECT_EQ(quote[7], "71");
  EXPECT_EQ(quote[1], "a\uFFFD");
  // The two made anew lie one after the other.
  EXPECT_EQ(quote[1].data(), quote[7].data() + quote[7].size());
}

// The quote list holds the last value only, and the texts made for the others are given back.
TEST(DecodeLatestBodyTest, AKeyThatComesAgainKeepsNoCopyOfTheValueBefore) {
  MadeTexts made;
  const std::string json = R"({"data":[{"currencyType":")"
                           "\x82"
                           R"(","cashBuy":"\u0031","cashBuy":")"
                           "\xff\xff"
                           R"(","CASHBUY":"a\t","cashSell":"x"}]})";
  const DecodedLatestBody decoded =
      DecodeLatestBody(json, made, {}, *std::pmr::new_delete_resource());
  ASSERT_FALSE(decoded.error) << *decoded.error;
  const QuoteFields quote = TextsOf(decoded.body.Data.at(0), json, made);
  EXPECT_EQ(quote[6], "a\t");
  EXPECT_EQ(quote[6].data(), quote[0].data() + quote[0].size());
}

TEST(DecodeLatestBodyTest, ReportsSyntaxErrorsBeforeAnythingElse) {
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {" \n ", "unexpected end of JSON input"},
      {R"({"code":0)", "unexpected end of JSON input"},
      {R"({"data":[{"cashBuy":"1)", "unexpected end of JSON input"},
      {R"({"code":nul)", "unexpected end of JSON input"},
      {R"({"code":"\u00)", "unexpected end of JSON input"},
      {"<html><body>404</body></html>", "invalid character '<' looking for beginning of value"},
      {"\xef\xbb\xbf{}", R"(invalid character '\ufeff' looking for beginning of value)"},
      {R"({"code":0}x)", "invalid character 'x' after top-level value"},
      {"{\"code\":0}\0"s, R"(invalid character '\x00' after top-level value)"},
      {"\0"s, R"(invalid character '\x00' looking for beginning of value)"},
      {R"({"code" 0})", "invalid character '0' after object key"},
      {R"({"code":0 "data":null})", R"(invalid character '"' after object key:value pair)"},
      {R"({"code":01})", "invalid character '1' after object key:value pair"},
      {R"({code:0})", "invalid character 'c' looking for beginning of object key string"},
      {R"({"data":[null null]})", "invalid character 'n' after array element"},
      {R"({"data":[,]})", "invalid character ',' looking for beginning of value"},
      {R"({"x":tru})", "invalid character '}' in literal true (expecting 'e')"},
      {R"({"x":nuxl})", "invalid character 'x' in literal null (expecting 'l')"},
      {R"({"x":-x})", "invalid character 'x' in numeric literal"},
      {R"({"x":1.})", "invalid character '}' in numeric literal"},
      {R"({"x":1e+})", "invalid character '}' in numeric literal"},
      {R"({"x":'a'})", R"(invalid character '\'' looking for beginning of value)"},
      {R"({"x":"\x"})", "invalid character 'x' in string escape code"},
      {R"({"x":"\u12g4"})", R"(invalid character 'g' in \u hexadecimal character escape)"},
      {"{\"x\":\"a\nb\"}", R"(invalid character '\n' in string literal)"},
      {"{\"x\":\"a\0b\"}"s, R"(invalid character '\x00' in string literal)"},
      {"{\"x\":\xe4\xb8\xad}", "invalid character '中' looking for beginning of value"},
      // A type mismatch before the syntax error is not reported.
      {R"({"code":"0","data":[{"foreignBuy":1}]} x)",
       "invalid character 'x' after top-level value"},
      {R"([1 2])", "invalid character '2' after array element"},
  };
  for (const auto& c : cases) {
    const DecodedLatestBody decoded = Decode(c.json);
    EXPECT_EQ(decoded.error, c.error) << c.json;
  }
}

// The parser's stack grows with every level: nesting beyond the limit is refused where it starts,
// however much follows.
TEST(DecodeLatestBodyTest, RefusesNestingBeyondTheLimit) {
  const std::string too_deep = "invalid character '[' beyond 10000 levels of nesting";
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {std::string(10'000, '[') + "{}" + std::string(10'000, ']'),
       "invalid character '{' beyond 10000 levels of nesting"},
      {R"({"x":)" + std::string(9'999, '[') + R"([{"x" 1}]} x)", too_deep},
      {std::string(std::size_t{32} << 20, '['), too_deep},
      // A syntax error before the limit is met comes first.
      {"[x" + std::string(10'001, '['), "invalid character 'x' looking for beginning of value"},
  };
  for (const auto& c : cases) {
    const DecodedLatestBody decoded = Decode(c.json);
    EXPECT_EQ(decoded.error, c.error) << c.json.substr(0, 40);
  }
}

// The levels take room on the decoder's own stack, not the caller's: a caller whose stack is
// small, a thread's of 64 KiB here, is refused the same.
TEST(DecodeLatestBodyTest, RefusesNestingBeyondTheLimitWhateverTheCallersStack) {
  const std::string json = std::string(10'001, '[') + std::string(10'001, ']');
  std::optional<std::string> error;
  auto decode = [&] { error = Decode(json).error; };
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{64} << 10);
  pthread_t caller;
  ASSERT_EQ(pthread_create(
                &caller, &attributes,
                [](void* work) -> void* {
                  (*static_cast<decltype(decode)*>(work))();
                  return nullptr;
                },
                &decode),
            0);
  pthread_join(caller, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(error, "invalid character '[' beyond 10000 levels of nesting");
}

// Decodes json with room for only headroom more bytes of address space, and ends the process:
// status 0 when the decoder threw std::bad_alloc, 1 when it returned.
[[noreturn]] void DecodeWithinHeadroom(const std::string& json, rlim_t headroom) {
  std::size_t mapped_pages = 0;
  std::ifstream("/proc/self/statm") >> mapped_pages;
  const rlim_t limit = mapped_pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
  const rlimit address_space{limit, limit};
  setrlimit(RLIMIT_AS, &address_space);
  try {
    Decode(json);
  } catch (const std::bad_alloc&) {
    std::_Exit(0);
  }
  std::_Exit(1);
}

// A text with an escape is written apart as it is read: running out of memory there must throw,
// as it does anywhere else.
TEST(DecodeLatestBodyDeathTest, ThrowsWhenTheParserRunsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own reservations defeat an address-space limit";
#endif
  if (!std::string_view(QUORVANT_TEST_EMULATOR).empty()) {
    GTEST_SKIP() << "the emulator ignores an address-space limit";
  }
  constexpr rlim_t kHeadroom = rlim_t{16} << 20;
  const std::string json = "[\"\\n" + std::string(4 * kHeadroom, 'a') + "\"]";
  EXPECT_EXIT(DecodeWithinHeadroom(json, kHeadroom), ::testing::ExitedWithCode(0), "");
}

TEST(DecodeLatestBodyTest, ReportsTheFirstValueOfTheWrongKind) {
  // A number of megabytes is quoted as a refused body is echoed, cut near a KiB.
  const std::string digits(2'000, '7');
  const std::string cut = digits.substr(0, 1'024) + "… (2000 bytes)";
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"[]", "json: cannot unmarshal array into value of type GetLatestBody"},
      {R"("ok")", "json: cannot unmarshal string into value of type GetLatestBody"},
      {"1.5", "json: cannot unmarshal number 1.5 into value of type GetLatestBody"},
      {R"({"code":"0"})",
       "json: cannot unmarshal string into GetLatestBody field code of type int32"},
      {R"({"code":0.5})",
       "json: cannot unmarshal number 0.5 into GetLatestBody field code of type int32"},
      {R"({"code":1e2})",
       "json: cannot unmarshal number 1e2 into GetLatestBody field code of type int32"},
      {R"({"code":2147483648})",
       "json: cannot unmarshal number 2147483648 into GetLatestBody field code of type int32"},
      {R"({"code":-2147483649})",
       "json: cannot unmarshal number -2147483649 into GetLatestBody field code of type int32"},
      {R"({"code":1e400})",
       "json: cannot unmarshal number 1e400 into GetLatestBody field code of type int32"},
      {R"({"Code":true})",
       "json: cannot unmarshal bool into GetLatestBody field code of type int32"},
      {R"({"message":{"a":1}})",
       "json: cannot unmarshal object into GetLatestBody field message of type string"},
      {R"({"data":{}})",
       "json: cannot unmarshal object into GetLatestBody field data of type []GetLatestData"},
      {R"({"data":"none"})",
       "json: cannot unmarshal string into GetLatestBody field data of type []GetLatestData"},
      {R"({"data":[{},[]]})",
       "json: cannot unmarshal array into GetLatestBody field data of type GetLatestData"},
      {R"({"data":[{"foreignBuy":718.93}]})",
       "json: cannot unmarshal number 718.93 into GetLatestData field data.foreignBuy of type "
       "string"},
      {R"({"data":[{"foreignBuy":)" + digits + "}]}",
       "json: cannot unmarshal number " + cut +
           " into GetLatestData field data.foreignBuy of type "
           "string"},
      {R"({"code":)" + digits + "}",
       "json: cannot unmarshal number " + cut + " into GetLatestBody field code of type int32"},
      {R"({"data":[{"FOREIGNBUY":["1"]}]})",
       "json: cannot unmarshal array into GetLatestData field data.foreignBuy of type string"},
      // Decoding goes on after a mismatch, and the first one is kept.
      {R"({"code":[{"code":"x"}],"data":[{"cashBuy":false}],"message":1})",
       "json: cannot unmarshal array into GetLatestBody field code of type int32"},
      {R"({"data":[{"cashSell":{"cashBuy":1}},{"cashBuy":1}]})",
       "json: cannot unmarshal object into GetLatestData field data.cashSell of type string"},
  };
  for (const auto& c : cases) {
    const DecodedLatestBody decoded = Decode(c.json);
    EXPECT_EQ(decoded.error, c.error) << c.json;
    EXPECT_EQ(decoded.body.Data.size(), 0u) << c.json;
  }
}

}  // namespace
}  // namespace quorvant
