// Any answer body, decoded and drawn as a run does, within the answer's memory budget: the
// decoding returns, an error leaves the body empty, and the quotes it gives are drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "output/output_stream.h"
#include "quotes/answer_envelope.h"
#include "quotes/latest_body_decoder.h"
#include "report/print_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvant::fuzz::Require;
  quorvant::fuzz::UseWidthMode(false);
  quorvant::MemoryBudget budget(quorvant::kAnswerBudgetBytes);
  const auto texts = std::make_shared<quorvant::QuoteTexts>(
      std::string(quorvant::fuzz::AsText(data, size)), &budget);
  quorvant::DecodedLatestBody decoded =
      quorvant::DecodeLatestBody(texts->body, texts->made, quorvant::QuoteTableShapeOf(), budget);
  if (decoded.error) {
    Require(!decoded.error->empty(), "an error says what went wrong");
    const quorvant::GetLatestBody& body = decoded.body;
    Require(body.Code == 0 && body.Message.empty() && body.Data.empty(),
            "the body is empty when there is an error");
    return 0;
  }
  quorvant::MemoryStream out;
  quorvant::PrintTable(out, {std::move(decoded.body.Data), std::nullopt, texts}, budget);
  Require(out.text().ends_with("为准。\n"), "the quotes are drawn, the notes last");
  return 0;
}
