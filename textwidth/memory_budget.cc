/*
 * Charges each allocation against the limit before passing it upstream, and credits the bytes once
 * they are freed.
 */
#include "textwidth/memory_budget.h"

#include <string>

namespace quorvant {

AnswerTooLarge::AnswerTooLarge(std::size_t limit)
    : std::runtime_error("the answer is too large: decoding and drawing it would take more than " +
                         std::to_string(limit >> 20) + " MiB of memory") {}

void* MemoryBudget::do_allocate(std::size_t bytes, std::size_t alignment) {
  // Since used_ never exceeds limit_, the subtraction cannot wrap, as used_ + bytes could: with
  // 600 of 1000 used, 401 is refused.
  if (bytes > limit_ - used_) throw AnswerTooLarge(limit_);
  void* block = upstream_->allocate(bytes, alignment);
  used_ += bytes;
  return block;
}

void MemoryBudget::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
  upstream_->deallocate(block, bytes, alignment);
  used_ -= bytes;
}

}  // namespace quorvant
