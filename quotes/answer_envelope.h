#pragma once

#include <cstddef>
#include <memory_resource>
#include <stdexcept>
#include <string>

namespace quorvant {

// The answer's envelope: how many bytes and how much memory one answer may cost, and the refusal
// of an answer beyond them. The limits on what it holds are AnswerLimits' (answer_limits.h).

// The largest answer body that is read, counted after decompression: far above any real answer
// (about 10 KB), and low enough that no server can make a run exhaust memory. The HTTPS client is
// given it as its body cap.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{32} << 20;

// What one answer may take, from its decoding to the last line of its table: the texts made anew,
// the quote list, the JSON reader's stack, the table's rows, visual lines and made texts, and the
// line being drawn. The body, capped on its own, and the libraries' memory come besides.
inline constexpr std::size_t kAnswerBudgetBytes = std::size_t{100} << 20;

// An answer refused as too large, its words saying which limit it passed: the one way a refusal
// travels, returned by the answer's limits, thrown by its budget, and the words that the HTTPS
// client is given for its body cap. It is not std::bad_alloc: the machine has memory left.
class AnswerTooLarge : public std::runtime_error {
 public:
  static AnswerTooLarge BodyExceeds(std::size_t cap);
  static AnswerTooLarge MoreQuotesThan(std::size_t quotes);
  static AnswerTooLarge QuoteTextsExceed(std::size_t weight);
  static AnswerTooLarge TableWouldExceed(std::size_t bytes);
  static AnswerTooLarge BudgetExceeded(std::size_t budget);

 private:
  explicit AnswerTooLarge(const std::string& what);
};

// A memory resource that counts what is taken from it and refuses, by throwing AnswerTooLarge,
// whatever would take it past its limit. What it hands out comes from upstream. Whoever draws on
// it is given it: it is never the default resource.
class MemoryBudget final : public std::pmr::memory_resource {
 public:
  explicit MemoryBudget(std::size_t limit,
                        std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
      : limit_(limit), upstream_(upstream) {}

  std::size_t used() const { return used_; }

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::size_t limit_;
  std::pmr::memory_resource* upstream_;
  std::size_t used_ = 0;
};

}  // namespace quorvant
