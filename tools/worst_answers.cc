#include "tools/worst_answers.h"

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>

#include "quotes/answer_limits.h"
#include "quotes/https/body_reader.h"
#include "report/print_table.h"

namespace quorvant {
namespace {

std::string Field(const std::string& key, const std::string& value) {
  return "\"" + key + "\":\"" + value + "\"";
}

constexpr std::string_view kAnswerStart = R"({"code":0,"message":"success","data":[)";
constexpr std::string_view kAnswerEnd = "]}";

// count quotes, quote i written by quote(i).
std::string Answer(std::size_t count, const std::function<std::string(std::size_t)>& quote) {
  std::string body(kAnswerStart);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    body += quote(i);
  }
  return body.append(kAnswerEnd);
}

// A quote with each of the ten fields set to value.
std::string EveryField(const std::string& value) {
  std::string quote = "{";
  for (const char* key :
       {"currencyType", "currencyCHName", "currencyENName", "reference", "foreignBuy",
        "foreignSell", "cashBuy", "cashSell", "publishDate", "publishTime"}) {
    if (quote.size() > 1) quote += ',';
    quote += Field(key, value);
  }
  return quote + "}";
}

// As many quotes as the body holds, up to the limit, each of them quote.
WorstAnswer BodyFullOf(std::string answer_name, const std::string& quote) {
  const std::size_t room = kMaxBodyBytes - kAnswerStart.size() - kAnswerEnd.size() + 1;
  const std::size_t count = std::min(kMaxQuotes, room / (quote.size() + 1));
  return {std::move(answer_name), Answer(count, [&](std::size_t) { return quote; })};
}

// One key of the first quote given again and again, its values remade each time, then as many
// empty quotes as allowed, the last of them last_quote: as much weight and body as the limits let
// through, and every remade text but the last of no use.
WorstAnswer RepeatedKey(std::string answer_name, const std::string& last_quote) {
  std::string first = "{";
  for (std::size_t i = 0; i < 1'400'000; ++i) first += Field("cashBuy", "\xff") + ',';
  for (std::size_t i = 0; i < 690'000; ++i) first += Field("cashBuy", std::string(6, '\xff')) + ',';
  first.back() = '}';
  return {std::move(answer_name), Answer(kMaxQuotes, [&](std::size_t i) {
            return i == 0 ? first : i + 1 == kMaxQuotes ? last_quote : std::string("{}");
          })};
}

// The first quote's field key holds a number of digits that fill the body; refused, as a field of
// that key is of another type.
WorstAnswer HugeNumber(std::string answer_name, const std::string& start, const std::string& end,
                       std::string refusal) {
  std::string body = start;
  body.append(kMaxBodyBytes - start.size() - end.size(), '1').append(end);
  return {std::move(answer_name), std::move(body), {}, std::move(refusal)};
}

// The most quotes that the limits let follow a first one whose currency name is name.
std::size_t QuotesBeside(const std::string& name) {
  AnswerLimits limits(QuoteTableShapeOf());
  if (limits.AddQuote() || limits.AddText(limits.SlotOf(&GetLatestData::CurrencyCHName), name))
    return 0;
  std::size_t quotes = 1;
  while (!limits.AddQuote()) ++quotes;
  return quotes;
}

// The first quote holds name and as many quotes follow as the limits let through, or one more.
WorstAnswer WideName(std::string answer_name, const std::string& name, bool within_limits) {
  const std::size_t count = QuotesBeside(name) + (within_limits ? 0 : 1);
  const std::string first = "{" + Field("currencyCHName", name) + "}";
  return {std::move(answer_name),
          Answer(count, [&](std::size_t i) { return i == 0 ? first : "{}"; }),
          {},
          within_limits ? "" : "its table would exceed 256 MiB"};
}

// As many quotes as allowed, each of texts with the weight that the limits allow a quote.
WorstAnswer ManyQuotes(std::string answer_name, const std::string& quote,
                       std::map<std::string, std::string> environment = {}) {
  return {std::move(answer_name), Answer(kMaxQuotes, [&](std::size_t) { return quote; }),
          std::move(environment)};
}

// The answer with white space before its last brace, up to the body's cap: the body is held
// while the table is drawn, so a full one adds to the peak of any other shape.
WorstAnswer FilledToTheCap(WorstAnswer answer) {
  answer.name += "InAFullBody";
  answer.body.insert(answer.body.size() - 1, kMaxBodyBytes - answer.body.size(), ' ');
  return answer;
}

}  // namespace

std::vector<std::string> WorstAnswerNames() {
  return {"ManyQuotesOfShortTexts",      "ManyQuotesOfReplacedCharacters",
          "ManyQuotesOfWideTabs",        "ManyQuotesOfWideTabsInAFullBody",
          "ManyQuotesOfLineFeeds",       "TheWidestName",
          "TheWidestReplacedName",       "AWideNameTooMany",
          "AWideReplacedNameTooMany",    "AKeyRepeated",
          "AKeyRepeatedThenALineFeed",   "ManyQuotesOfInvalidBytes",
          "ManyQuotesOfEscapedControls", "AHugeInvalidName",
          "AHugeNumberInAText",          "AHugeCode",
          "ManyQuotesOfEscapesShownAnew"};
}

WorstAnswer MakeWorstAnswer(const std::string& name) {
  // A quote's share of the text weight: 83 of 16 MiB over 200,000 quotes.
  static_assert(kMaxQuoteTextWeight / kMaxQuotes == 83);
  // Texts of 16 bytes are the shortest kept outside the string itself, so five of them (weight 80)
  // take the most memory for their weight. The shortest keys keep the body within 32 MiB.
  const std::string sixteen(16, 'a');
  if (name == "ManyQuotesOfShortTexts") {
    return ManyQuotes(name, "{" + Field("cashBuy", sixteen) + "," + Field("cashSell", sixteen) +
                                "," + Field("foreignBuy", sixteen) + "," +
                                Field("foreignSell", sixteen) + "," +
                                Field("publishDate", sixteen) + "}");
  }
  // DEL is drawn as U+FFFD, three bytes: four texts of six (weight 72) take 18 bytes each drawn.
  const std::string six_del(6, '\x7f');
  if (name == "ManyQuotesOfReplacedCharacters") {
    return ManyQuotes(name, "{" + Field("cashBuy", six_del) + "," + Field("cashSell", six_del) +
                                "," + Field("foreignBuy", six_del) + "," +
                                Field("foreignSell", six_del) + "}");
  }
  // A tab becomes 32 spaces at the widest tab stop: two (weight 64) and a short text.
  const auto wide_tabs = [&] {
    return ManyQuotes("ManyQuotesOfWideTabs",
                      "{" + Field("cashBuy", "\\t") + "," + Field("cashSell", "\\t") + "," +
                          Field("foreignBuy", sixteen) + "}",
                      {{"TABWIDTH", "32"}});
  };
  if (name == "ManyQuotesOfWideTabs") return wide_tabs();
  if (name == "ManyQuotesOfWideTabsInAFullBody") return FilledToTheCap(wide_tabs());
  // A line feed weighs 256: one in a quote for as many quotes as the weight allows.
  if (name == "ManyQuotesOfLineFeeds") {
    const std::size_t count = kMaxQuoteTextWeight / 256;
    const std::string quote = "{" + Field("currencyCHName", "\\n") + "}";
    return {name, Answer(count, [&quote](std::size_t) { return std::string(quote); })};
  }
  const std::string widest(kMaxQuoteTextWeight, 'a');
  if (name == "TheWidestName") return WideName(name, widest, true);
  const std::string widest_replaced(kMaxQuoteTextWeight / 3, '\x7f');
  if (name == "TheWidestReplacedName") return WideName(name, widest_replaced, true);
  if (name == "AWideNameTooMany") return WideName(name, widest, false);
  if (name == "AWideReplacedNameTooMany") return WideName(name, widest_replaced, false);
  if (name == "AKeyRepeated") return RepeatedKey(name, "{}");
  if (name == "AKeyRepeatedThenALineFeed") {
    return RepeatedKey(name, "{" + Field("cashBuy", "\\n") + "}");
  }
  // Every text is made anew: an invalid byte becomes U+FFFD, an escape is unescaped.
  if (name == "ManyQuotesOfInvalidBytes") return BodyFullOf(name, EveryField("\xff"));
  if (name == "ManyQuotesOfEscapedControls") return BodyFullOf(name, EveryField("\\b"));
  // A backspace (weight 3) is unescaped by the decoding, then drawn as U+FFFD by the table: both
  // make it anew, 4 bytes for 2 of the answer. As many as a quote's share of the weight allows.
  if (name == "ManyQuotesOfEscapesShownAnew") {
    std::string escapes;
    for (std::size_t i = 0; i < kMaxQuoteTextWeight / kMaxQuotes / 3; ++i) escapes += "\\b";
    return ManyQuotes(name, "{" + Field("cashBuy", escapes) + "}");
  }
  if (name == "AHugeInvalidName") {
    const std::string start = std::string(kAnswerStart) + "{\"currencyCHName\":\"";
    const std::string end = "\"}" + std::string(kAnswerEnd);
    std::string body = start;
    body.append(kMaxBodyBytes - start.size() - end.size(), '\xff').append(end);
    return {name, std::move(body), {}, "the answer is too large"};
  }
  if (name == "AHugeNumberInAText") {
    return HugeNumber(name,
                      std::string(kAnswerStart) + "{\"foreignBuy\":", "}" + std::string(kAnswerEnd),
                      "cannot unmarshal number 1111");
  }
  if (name == "AHugeCode")
    return HugeNumber(name, "{\"code\":", "}", "cannot unmarshal number 1111");
  throw std::invalid_argument("no answer is named " + name);
}

}  // namespace quorvant
