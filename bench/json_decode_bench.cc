// Decoding a large answer into quote records: RapidJSON 1.1.0, which the program decodes with
// through its SAX handler, against simdjson 3.0.1. tools/bench.sh runs it on the answer of
// 100,000 quotes it generates:  json_decode_bench ANSWER.json [--benchmark_... flags]
// Every variant of the libraries fills a std::vector of records the same way, without reserving,
// each text a view into what holds it once (the answer or the library's buffer); the bare passes
// show what the libraries alone cost.
#include <benchmark/benchmark.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <simdjson.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/latest_body_decoder.h"
#include "quotes/quote_records.h"
#include "report/print_table.h"

namespace quorvant {
namespace {

std::string answer;             // read once by main
std::size_t answer_quotes = 0;  // as the program's decoder counts them

// The libraries' passes fill records of views, each where its library holds the text, as the
// program's records did before they held offsets.
struct ViewRecord {
  std::string_view CurrencyType, CurrencyCHName, CurrencyENName, Reference, ForeignBuy, ForeignSell,
      CashBuy, CashSell, PublishDate, PublishTime;
};

using TextMember = std::string_view ViewRecord::*;

// The keys as the bank spells them; the program's decoder also accepts them case-folded, which
// these plain passes leave out.
TextMember MemberFor(std::string_view key) {
  static constexpr struct {
    std::string_view key;
    TextMember member;
  } kFields[] = {
      {"currencyType", &ViewRecord::CurrencyType},
      {"currencyCHName", &ViewRecord::CurrencyCHName},
      {"currencyENName", &ViewRecord::CurrencyENName},
      {"reference", &ViewRecord::Reference},
      {"foreignBuy", &ViewRecord::ForeignBuy},
      {"foreignSell", &ViewRecord::ForeignSell},
      {"cashBuy", &ViewRecord::CashBuy},
      {"cashSell", &ViewRecord::CashSell},
      {"publishDate", &ViewRecord::PublishDate},
      {"publishTime", &ViewRecord::PublishTime},
  };
  for (const auto& field : kFields) {
    if (field.key == key) return field.member;
  }
  return nullptr;
}

// Reports bytes and quotes per second, or an error when a pass lost quotes on the way.
void Report(benchmark::State& state, std::size_t quotes) {
  if (quotes != answer_quotes) {
    state.SkipWithError("a pass decoded another number of quotes than the program");
    return;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * quotes));
}

// The program's own path: input preparation, key folding, limits and checks included.
void BM_ProgramDecoder(benchmark::State& state) {
  std::size_t quotes = 0;
  const QuoteTableShape table = QuoteTableShapeOf();
  for (auto _ : state) {
    MadeTexts made;
    DecodedLatestBody decoded =
        DecodeLatestBody(answer, made, table, *std::pmr::new_delete_resource());
    if (decoded.error) {
      state.SkipWithError(decoded.error->c_str());
      return;
    }
    quotes = decoded.body.Data.size();
    benchmark::DoNotOptimize(decoded.body.Data.data());
  }
  Report(state, quotes);
}

// Fills records from RapidJSON's events and nothing else: the quotes are the objects of the top
// object's "data" array. RapidJSON reuses its buffer, so a text refers into the answer where it
// stands there as it is, and is kept apart otherwise.
class RecordsHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RecordsHandler> {
 public:
  explicit RecordsHandler(const rapidjson::MemoryStream& stream) : stream_(stream) {}

  std::vector<ViewRecord> records;

  bool StartObject() {
    if (depth_ == 2 && in_data_) records.emplace_back();
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  bool StartArray() {
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    if (--depth_ == 1) in_data_ = false;
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view key(text, length);
    if (depth_ == 1) {
      in_data_ = key == "data";
    } else if (depth_ == 3 && in_data_) {
      member_ = MemberFor(key);
    }
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (depth_ == 3 && in_data_ && member_ != nullptr) {
      const std::string_view unescaped(text, length);
      const std::size_t end = stream_.Tell() - 1;  // the closing quote
      const std::string_view as_it_stands = std::string_view(answer).substr(end - length, length);
      records.back().*member_ = as_it_stands == unescaped
                                    ? as_it_stands
                                    : std::string_view(kept_.emplace_back(unescaped));
    }
    return true;
  }

 private:
  const rapidjson::MemoryStream& stream_;
  std::deque<std::string> kept_;
  int depth_ = 0;
  bool in_data_ = false;
  TextMember member_ = nullptr;
};

// The flags the program parses with.
constexpr unsigned kProgramFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

void BM_RapidJsonSaxRecords(benchmark::State& state) {
  std::size_t quotes = 0;
  for (auto _ : state) {
    rapidjson::MemoryStream stream(answer.data(), answer.size());
    RecordsHandler handler(stream);
    rapidjson::Reader reader;
    if (reader.Parse<kProgramFlags>(stream, handler).IsError()) {
      state.SkipWithError("RapidJSON found an error");
      return;
    }
    quotes = handler.records.size();
    benchmark::DoNotOptimize(handler.records.data());
  }
  Report(state, quotes);
}

// The parse alone, every event dropped: the floor of any RapidJSON decoder.
void BM_RapidJsonSaxOnly(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::MemoryStream stream(answer.data(), answer.size());
    rapidjson::BaseReaderHandler<> handler;
    rapidjson::Reader reader;
    if (reader.Parse<kProgramFlags>(stream, handler).IsError()) {
      state.SkipWithError("RapidJSON found an error");
      return;
    }
  }
  Report(state, answer_quotes);
}

// simdjson reads past the end of its input: a client would receive the body into a buffer with
// room to spare, so the copy is made once, outside the timing.
simdjson::padded_string PaddedAnswer() { return simdjson::padded_string(answer); }

// Fills records with the On-Demand front end, which parses as it goes.
bool OnDemandRecords(simdjson::ondemand::parser& parser, const simdjson::padded_string& json,
                     std::vector<ViewRecord>& records) {
  simdjson::ondemand::document document;
  simdjson::ondemand::array data;
  if (parser.iterate(json).get(document) || document["data"].get_array().get(data)) return false;
  for (auto element : data) {
    simdjson::ondemand::object object;
    if (element.get_object().get(object)) return false;
    ViewRecord& record = records.emplace_back();
    for (auto field : object) {
      std::string_view key;
      if (field.unescaped_key().get(key)) return false;
      const TextMember member = MemberFor(key);
      if (member == nullptr) continue;
      std::string_view text;
      if (field.value().get_string().get(text)) return false;
      record.*member = text;
    }
  }
  return true;
}

// Times fill, which turns the answer into records with a parser of the given kind, kept across
// the repetitions as a program would keep it.
template <typename Parser>
void TimeSimdjsonRecords(benchmark::State& state,
                         bool (*fill)(Parser&, const simdjson::padded_string&,
                                      std::vector<ViewRecord>&),
                         const char* failure) {
  const simdjson::padded_string json = PaddedAnswer();
  Parser parser;
  std::size_t quotes = 0;
  for (auto _ : state) {
    std::vector<ViewRecord> records;
    if (!fill(parser, json, records)) {
      state.SkipWithError(failure);
      return;
    }
    quotes = records.size();
    benchmark::DoNotOptimize(records.data());
  }
  Report(state, quotes);
}

void BM_SimdjsonOnDemandRecords(benchmark::State& state) {
  TimeSimdjsonRecords(state, OnDemandRecords, "simdjson On-Demand found an error");
}

// Fills records from a whole parsed document (the DOM front end).
bool DomRecords(simdjson::dom::parser& parser, const simdjson::padded_string& json,
                std::vector<ViewRecord>& records) {
  simdjson::dom::array data;
  if (parser.parse(json)["data"].get_array().get(data)) return false;
  for (simdjson::dom::element element : data) {
    simdjson::dom::object object;
    if (element.get_object().get(object)) return false;
    ViewRecord& record = records.emplace_back();
    for (const simdjson::dom::key_value_pair field : object) {
      const TextMember member = MemberFor(field.key);
      if (member == nullptr) continue;
      std::string_view text;
      if (field.value.get_string().get(text)) return false;
      record.*member = text;
    }
  }
  return true;
}

void BM_SimdjsonDomRecords(benchmark::State& state) {
  TimeSimdjsonRecords(state, DomRecords, "simdjson DOM found an error");
}

// The DOM parse alone, the tree built and nothing taken from it.
void BM_SimdjsonDomOnly(benchmark::State& state) {
  const simdjson::padded_string json = PaddedAnswer();
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element root;
    if (parser.parse(json).get(root)) {
      state.SkipWithError("simdjson DOM found an error");
      return;
    }
    benchmark::DoNotOptimize(root);
  }
  Report(state, answer_quotes);
}

BENCHMARK(BM_ProgramDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonSaxRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonSaxOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonOnDemandRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDomOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::cerr << "usage: json_decode_bench ANSWER.json [--benchmark_... flags]\n";
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    std::cerr << "json_decode_bench: cannot read " << argv[1] << "\n";
    return 1;
  }
  quorvant::answer = text.str();
  quorvant::MadeTexts made;
  const quorvant::DecodedLatestBody decoded = quorvant::DecodeLatestBody(
      quorvant::answer, made, quorvant::QuoteTableShapeOf(), *std::pmr::new_delete_resource());
  if (decoded.error) {
    std::cerr << "json_decode_bench: " << *decoded.error << "\n";
    return 1;
  }
  quorvant::answer_quotes = decoded.body.Data.size();
  benchmark::AddCustomContext("answer", std::to_string(quorvant::answer.size()) + " bytes, " +
                                            std::to_string(quorvant::answer_quotes) + " quotes");
  benchmark::AddCustomContext("simdjson", simdjson::get_active_implementation()->name());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
