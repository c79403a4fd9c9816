// Any argument vector, the arguments separated by NUL bytes as in the kernel's argv block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvant::ParsedOptions;
  using quorvant::fuzz::Require;
  // An empty input gives no arguments at all, not even a program name, while adjacent or trailing
  // NUL bytes give empty arguments: "a", NUL, NUL, "b" becomes three.
  const std::vector<std::string> args =
      quorvant::fuzz::SplitAt(quorvant::fuzz::AsText(data, size), '\0');
  const ParsedOptions parsed = quorvant::ParseOptions(args);
  if (parsed.outcome == ParsedOptions::Outcome::kError) {
    Require(!parsed.error.empty(), "a refused command line says why");
  } else {
    Require(parsed.error.empty(), "an accepted command line has no error text");
  }
  const std::string program = args.empty() ? "" : args[0];
  // The name is looked for byte for byte, so a listing that escaped or shortened an odd name would
  // abort here.
  Require(quorvant::UsageListing(program).find(program) != std::string::npos,
          "the usage listing names the program");
  return 0;
}
