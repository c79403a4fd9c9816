/*
 * Drives RedirectChain on its own, without a server: only libcurl's URL parser is at work. Walk
 * records the chain's state after each accepted step, and the first test compares the whole
 * record; the second test collects the errors of chains that end in a refusal.
 */
#include "quotes/https/redirect_chain.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace quorvant {
namespace {

using ::testing::AnyOf;
using ::testing::Optional;

struct Step {
  long status;
  std::string location;
};

struct Where {
  std::string url;
  bool post;
  int followed;
  bool operator==(const Where&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Where& where) {
  return out << where.url << (where.post ? " POST " : " GET ") << where.followed;
}

// Where the chain stands after each step from https://bank.test/a/b.
std::vector<Where> Walk(const std::vector<Step>& steps) {
  RedirectChain chain;
  EXPECT_EQ(chain.Start("https://bank.test/a/b"), std::nullopt);
  std::vector<Where> walked;
  for (const Step& step : steps) {
    EXPECT_EQ(chain.Follow(step.status, step.location), std::nullopt) << step.location;
    walked.push_back({chain.url(), chain.post(), chain.followed()});
  }
  return walked;
}

TEST(RedirectChainTest, ResolvesEachLocationAndKeepsAPostOnlyThrough307And308) {
  // "c?x=1" replaces the last segment, b; "../e" from /d has no parent to climb to and lands on
  // /e. The 303 makes the request a GET, and the 307 after it does not bring the POST back.
  EXPECT_EQ(
      Walk({{307, "c?x=1"}, {308, "https://other.test:8443/d"}, {303, "../e"}, {307, "/f g"}}),
      (std::vector<Where>{{"https://bank.test/a/c?x=1", true, 1},
                          {"https://other.test:8443/d", true, 2},
                          {"https://other.test:8443/e", false, 3},
                          {"https://other.test:8443/f%20g", false, 4}}));
  for (const long status : {301, 302, 303}) {
    EXPECT_EQ(Walk({{status, "/x"}}), (std::vector<Where>{{"https://bank.test/x", false, 1}}));
  }
}

TEST(RedirectChainTest, RefusesWhatItMustNotFollow) {
  // The URL parser's own words, which libcurl 8 changed.
  EXPECT_THAT(RedirectChain().Start("no url"),
              Optional(AnyOf(R"(parse "no url": Bad scheme)",
                             R"(parse "no url": Malformed input to a URL function)")));
  // A refusal ends the exchange: each chain meets one.
  const auto refusal = [](int redirects_before, const std::string& location) {
    // A fresh chain takes redirects_before good steps, so followed() equals that number when
    // location is tried.
    RedirectChain chain;
    EXPECT_EQ(chain.Start("https://bank.test/a"), std::nullopt);
    for (int i = 0; i < redirects_before; ++i) EXPECT_EQ(chain.Follow(307, "/loop"), std::nullopt);
    return chain.Follow(302, location);
  };
  EXPECT_EQ(refusal(0, "http://bank.test/plain"),
            R"(Post "http://bank.test/plain": refusing to follow a redirect to scheme "http": )"
            "only https is allowed");
  // The bracket of the IPv6 host is never closed, so parsing fails. The message names the current
  // URL, as the chain has not moved, and shows the control byte escaped.
  const std::string unparsed =
      "Post \"https://bank.test/a\": failed to parse Location header \"https://[::1/x\\x01\": ";
  EXPECT_THAT(
      refusal(0, "https://[::1/x\x01"),
      Optional(AnyOf(unparsed + "Bad path", unparsed + "Malformed input to a URL function")));
  // The bank's texts are cut near a KiB, as a refused body is.
  const std::string long_path(2'000, 'p');
  const std::string cut = "/" + long_path.substr(0, 1'024 - 17) + "… (2017 bytes)";
  EXPECT_EQ(refusal(0, "http://bank.test/" + long_path),
            "Post \"http://bank.test" + cut +
                "\": refusing to follow a redirect to scheme \"http\": only https is allowed");
  // Here the prefix is 13 bytes and the control byte at the end counts too: 13 + 2,000 + 1 =
  // 2,014. That byte lies past the cut, so no escape shows.
  const std::string long_unparsed =
      "Post \"https://bank.test/a\": failed to parse Location header "
      "\"https://[::1/" +
      long_path.substr(0, 1'024 - 13) + "… (2014 bytes)\": ";
  EXPECT_THAT(refusal(0, "https://[::1/" + long_path + "\x01"),
              Optional(AnyOf(long_unparsed + "Bad path",
                             long_unparsed + "Malformed input to a URL function")));
  // Nine steps and then the tenth, which is still followed; the eleventh, below, is refused with
  // its location as given, not resolved.
  EXPECT_EQ(refusal(RedirectChain::kMaxRedirects - 1, "/last"), std::nullopt);
  EXPECT_EQ(refusal(RedirectChain::kMaxRedirects, "/loop"),
            R"(Post "/loop": stopped after 10 redirects)");
}

}  // namespace
}  // namespace quorvant
