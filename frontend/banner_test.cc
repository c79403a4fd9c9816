/*
 * Draws the banner into memory and compares the whole text, so a change of wording, order, rule
 * length or line ending fails.
 */
#include "frontend/banner.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(AuthorInformationTest, WritesTheSixLines) {
  MemoryStream out;
  AuthorInformation(out, {"https://example.org", "12345", "me@example.org"});
  const std::string rule(40, '-');
  EXPECT_EQ(out.text(), "welcome to our website https://example.org\n" + rule + "\n" +
                            "软件名称：Quorvant\n腾讯扣扣：12345\n电子邮箱：me@example.org\n" +
                            rule + "\n");
}

}  // namespace
}  // namespace quorvant
