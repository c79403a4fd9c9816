#include "quotes/https/request_head.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(RequestHeadLinesTest, LeadsWithTheAgentAndLengthThenSortsByName) {
  // Unsorted, with a field of the same name twice (kept in its order), a length of its own and a
  // Connection, which rides on the line before it.
  const std::vector<HeaderField> fields = {
      {"Origin", "https://a"},      {"Content-Type", "application/json"},
      {"User-Agent", "UA"},         {"Accept", "*/*"},
      {"Content-Length", "99"},     {"Accept", "text/*"},
      {"Connection", "keep-alive"},
  };
  const struct {
    bool post;
    std::vector<std::string> lines;
  } cases[] = {
      {true,
       {"User-Agent: UA", "Content-Length: 0", "Accept: */*",
        "Accept: text/*\r\nConnection: keep-alive", "Content-Type: application/json",
        "Origin: https://a", "Accept-Encoding: gzip"}},
      // A GET has no body: neither its length nor its type.
      {false,
       {"User-Agent: UA", "Accept: */*", "Accept: text/*\r\nConnection: keep-alive",
        "Origin: https://a", "Accept-Encoding: gzip"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RequestHeadLines(fields, c.post), c.lines) << c.post;
  EXPECT_EQ(RequestHeadLines({}, false), std::vector<std::string>{"Accept-Encoding: gzip"});
}

}  // namespace
}  // namespace quorvant
