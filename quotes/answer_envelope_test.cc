/*
 * Checks what MemoryBudget counts and refuses, first by direct calls, then through std::pmr
 * containers that draw on it.
 */
#include "quotes/answer_envelope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvant {
namespace {

TEST(MemoryBudgetTest, RefusesWhatWouldPassTheLimitAndTakesBackWhatIsFreed) {
  MemoryBudget budget(1000);
  void* first = budget.allocate(600);
  EXPECT_EQ(budget.used(), 600u);
  // 600 of 1000 are taken, so 401 is one byte too many, while the 400 below fits exactly.
  EXPECT_THROW(static_cast<void>(budget.allocate(401)), AnswerTooLarge);
  EXPECT_EQ(budget.used(), 600u);  // a refusal takes nothing
  void* second = budget.allocate(400);
  EXPECT_EQ(budget.used(), 1000u);
  budget.deallocate(first, 600);
  budget.deallocate(second, 400);
  EXPECT_EQ(budget.used(), 0u);
  budget.deallocate(budget.allocate(1000), 1000);
}

TEST(MemoryBudgetTest, ContainersGivenItDrawFromItAndOthersDoNot) {
  MemoryBudget budget(std::size_t{1} << 20);
  {
    std::pmr::vector<std::pmr::string> texts(&budget);
    // The vector hands its resource to its strings, so their characters are counted too.
    texts.emplace_back(1000, 'a');
    EXPECT_GE(budget.used(), 1000u);
    // Given no resource, this string uses the default one and leaves the count alone.
    const std::pmr::string apart(std::size_t{2} << 20, 'c');
    EXPECT_LT(budget.used(), 2000u);
    try {
      texts.emplace_back(std::size_t{2} << 20, 'b');
      ADD_FAILURE() << "2 MiB fitted a budget of 1 MiB";
    } catch (const AnswerTooLarge& refused) {
      EXPECT_STREQ(refused.what(),
                   "the answer is too large: decoding and drawing it would take more than 1 MiB "
                   "of memory");
    }
    // The refused emplace_back left the vector as it was.
    EXPECT_EQ(texts.back(), std::string_view(std::string(1000, 'a')));
  }
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace quorvant
