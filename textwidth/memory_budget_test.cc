/*
 * Checks the budget's count at its exact limit with plain allocations, then through pmr containers
 * that pick it up as the default resource.
 */
#include "textwidth/memory_budget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvant {
namespace {

TEST(MemoryBudgetTest, RefusesWhatWouldPassTheLimitAndTakesBackWhatIsFreed) {
  MemoryBudget budget(1000);
  void* first = budget.allocate(600);
  EXPECT_EQ(budget.used(), 600u);
  EXPECT_THROW(static_cast<void>(budget.allocate(401)), AnswerTooLarge);
  EXPECT_EQ(budget.used(), 600u);  // a refusal takes nothing
  void* second = budget.allocate(400);
  EXPECT_EQ(budget.used(), 1000u);
  budget.deallocate(first, 600);
  budget.deallocate(second, 400);
  EXPECT_EQ(budget.used(), 0u);
  // The whole limit fits in one block again, so both frees were credited in full.
  budget.deallocate(budget.allocate(1000), 1000);
}

TEST(MemoryBudgetTest, ContainersMadeWhileItIsTheDefaultDrawFromIt) {
  MemoryBudget budget(std::size_t{1} << 20);
  {
    const ScopedDefaultResource scoped(budget);
    std::pmr::vector<std::pmr::string> texts;
    // The vector passes its own resource on to the string, whose 1000 characters are therefore
    // counted too.
    texts.emplace_back(1000, 'a');
    EXPECT_GE(budget.used(), 1000u);
    try {
      texts.emplace_back(std::size_t{2} << 20, 'b');
      ADD_FAILURE() << "2 MiB fitted a budget of 1 MiB";
    } catch (const AnswerTooLarge& refused) {
      EXPECT_THAT(refused.what(), ::testing::StartsWith("the answer is too large: "));
      EXPECT_THAT(refused.what(), ::testing::HasSubstr("more than 1 MiB of memory"));
    }
    // A throw while the new element is being made leaves the vector as it was, with the first
    // string last.
    EXPECT_EQ(texts.back(), std::string_view(std::string(1000, 'a')));
  }
  // The containers are gone by now, and have returned every byte.
  EXPECT_EQ(budget.used(), 0u);
  EXPECT_NE(std::pmr::get_default_resource(), &budget);
}

}  // namespace
}  // namespace quorvant
