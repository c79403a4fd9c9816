#include "text/string_util.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvant {
namespace {

// Every size around the words' edges, and a difference in every byte: the two words that may
// overlap must between them see each one.
TEST(SameBytesTest, TellsADifferenceInAnyByteOfAnySize) {
  for (std::size_t size = 0; size <= 20; ++size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('a' + i);
    EXPECT_TRUE(SameBytes(text, std::string(text))) << size;
    EXPECT_FALSE(SameBytes(text, text + "x")) << size;
    for (std::size_t i = 0; i < size; ++i) {
      std::string other = text;
      other[i] = 'Z';
      EXPECT_FALSE(SameBytes(text, other)) << size << " " << i;
    }
  }
}

}  // namespace
}  // namespace quorvant
