// Any answer body: the decoding returns, and an error leaves the body empty.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "quotes/latest_body_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvant::fuzz::Require;
  quorvant::MadeTexts made;
  const quorvant::DecodedLatestBody decoded =
      quorvant::DecodeLatestBody(quorvant::fuzz::AsText(data, size), made);
  if (decoded.error) {
    Require(!decoded.error->empty(), "an error says what went wrong");
    const quorvant::GetLatestBody& body = decoded.body;
    Require(body.Code == 0 && body.Message.empty() && body.Data.empty(),
            "the body is empty when there is an error");
  }
  return 0;
}
