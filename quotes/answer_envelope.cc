#include "quotes/answer_envelope.h"

#include <algorithm>

#include "quotes/https/page_hints.h"

namespace quorvant {
namespace {

std::string Mebibytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A block of a huge page or more begins on a huge page, so that all of it can be one: a large
// answer's quote list and table take tens of MiB, and faulting them in page by page costs about
// as much as drawing them.
std::size_t AlignmentFor(std::size_t bytes, std::size_t alignment) {
  return bytes >= kHugePageBytes ? std::max(alignment, kHugePageBytes) : alignment;
}

}  // namespace

AnswerTooLarge::AnswerTooLarge(const std::string& what)
    : std::runtime_error("the answer is too large: " + what) {}

AnswerTooLarge AnswerTooLarge::BodyExceeds(std::size_t cap) {
  return AnswerTooLarge("its body exceeds " + Mebibytes(cap));
}

AnswerTooLarge AnswerTooLarge::MoreQuotesThan(std::size_t quotes) {
  return AnswerTooLarge("more than " + std::to_string(quotes) + " quotes");
}

AnswerTooLarge AnswerTooLarge::QuoteTextsExceed(std::size_t weight) {
  return AnswerTooLarge("its quote texts exceed " + Mebibytes(weight) +
                        " as the table would hold them");
}

AnswerTooLarge AnswerTooLarge::TableWouldExceed(std::size_t bytes) {
  return AnswerTooLarge("its table would exceed " + Mebibytes(bytes));
}

AnswerTooLarge AnswerTooLarge::BudgetExceeded(std::size_t budget) {
  return AnswerTooLarge("decoding and drawing it would take more than " + Mebibytes(budget) +
                        " of memory");
}

void* MemoryBudget::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (bytes > limit_ - used_) throw AnswerTooLarge::BudgetExceeded(limit_);
  void* block = upstream_->allocate(bytes, AlignmentFor(bytes, alignment));
  used_ += bytes;
  if (bytes >= kHugePageBytes) AdviseHugePages(block, bytes);
  return block;
}

void MemoryBudget::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
  upstream_->deallocate(block, bytes, AlignmentFor(bytes, alignment));
  used_ -= bytes;
}

}  // namespace quorvant
