/*
 * Pins down the option grammar and the exact usage text. A table pairs each argument list with the
 * whole expected result, and a single loop puts argument zero in front, parses the list and
 * compares all three fields. The error strings are compared in full because users see them
 * unchanged.
 */
#include "frontend/options.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

using Outcome = ParsedOptions::Outcome;

struct Case {
  std::vector<std::string> args;  // after argument zero
  Outcome outcome;
  bool author;
  // Compared for each row, so rows without an error must leave it empty.
  std::string error;
};

TEST(ParseOptionsTest, FollowsTheCommandLineRules) {
  // The rows run from accepted spellings through the ways options can end, then help, then errors.
  // In {"-author", "-x"} the error discards the author flag that was already set, because Failure
  // builds a fresh result; that row therefore expects false.
  const Case cases[] = {
      {{}, Outcome::kRun, false, ""},
      {{"-author"}, Outcome::kRun, true, ""},
      {{"--author"}, Outcome::kRun, true, ""},
      {{"-author=false"}, Outcome::kRun, false, ""},
      {{"-author=0"}, Outcome::kRun, false, ""},
      {{"-author=F"}, Outcome::kRun, false, ""},
      {{"-author=True"}, Outcome::kRun, true, ""},
      {{"-author", "-author=f"}, Outcome::kRun, false, ""},  // the last occurrence wins
      {{"-author", "false"}, Outcome::kRun, true, ""},       // a boolean takes no next argument
      {{"--", "-author"}, Outcome::kRun, false, ""},
      {{"-", "-author"}, Outcome::kRun, false, ""},
      {{"quotes", "-x"}, Outcome::kRun, false, ""},
      {{"-h"}, Outcome::kHelp, false, ""},
      {{"-help"}, Outcome::kHelp, false, ""},
      {{"--help"}, Outcome::kHelp, false, ""},
      {{"-h=0"}, Outcome::kHelp, false, ""},
      {{"-x"}, Outcome::kError, false, "flag provided but not defined: -x"},
      {{"-Author"}, Outcome::kError, false, "flag provided but not defined: -Author"},
      {{"--verbose=1"}, Outcome::kError, false, "flag provided but not defined: -verbose"},
      {{"-author", "-x"}, Outcome::kError, false, "flag provided but not defined: -x"},
      {{"---author"}, Outcome::kError, false, "bad flag syntax: ---author"},
      {{"-=1"}, Outcome::kError, false, "bad flag syntax: -=1"},
      {{"--=x"}, Outcome::kError, false, "bad flag syntax: --=x"},
      {{"-author=yes"},
       Outcome::kError,
       false,
       "invalid boolean value \"yes\" for -author: parse error"},
      {{"-author="}, Outcome::kError, false, "invalid boolean value \"\" for -author: parse error"},
      {{"-author=a\"b\\\n"},
       Outcome::kError,
       false,
       "invalid boolean value \"a\\\"b\\\\\\n\" for -author: parse error"},
  };
  for (const Case& c : cases) {
    // The parser skips element zero, so without this name the first argument of each row would go
    // unread.
    std::vector<std::string> args = {"quorvant"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ParsedOptions parsed = ParseOptions(args);
    // Names the failing row, since all rows share the same three checks.
    const std::string label = ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.outcome, c.outcome) << label;
    EXPECT_EQ(parsed.author, c.author) << label;
    EXPECT_EQ(parsed.error, c.error) << label;
  }
}

TEST(UsageListingTest, NamesTheProgramAsInvoked) {
  EXPECT_EQ(UsageListing("./bin/quorvant"), "Usage of ./bin/quorvant:\n  -author\n    \t\n");
}

}  // namespace
}  // namespace quorvant
