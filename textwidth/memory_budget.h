#pragma once

#include <cstddef>
#include <memory_resource>
#include <stdexcept>

namespace quorvant {

// What one answer may take, from its decoding to the last line of its table: the texts made anew,
// the quote list, the JSON reader's stack, the table's rows, visual lines and made texts, and the
// line being drawn. The body, capped on its own, and the libraries' memory come besides.
inline constexpr std::size_t kAnswerBudgetBytes = std::size_t{100} << 20;

// Thrown where an allocation would pass the budget. It is not std::bad_alloc: the answer is too
// large, and the machine has memory left.
class AnswerTooLarge : public std::runtime_error {
 public:
  explicit AnswerTooLarge(std::size_t limit);
};

// A memory resource that counts what is taken from it and refuses, by throwing AnswerTooLarge,
// whatever would take it past its limit. What it hands out comes from upstream.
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

// Makes budget the default memory resource while it lives, so that every std::pmr container made
// meanwhile draws from it; then puts back the one before.
class ScopedDefaultResource {
 public:
  explicit ScopedDefaultResource(std::pmr::memory_resource& resource)
      : previous_(std::pmr::set_default_resource(&resource)) {}
  ~ScopedDefaultResource() { std::pmr::set_default_resource(previous_); }
  ScopedDefaultResource(const ScopedDefaultResource&) = delete;
  ScopedDefaultResource& operator=(const ScopedDefaultResource&) = delete;

 private:
  std::pmr::memory_resource* previous_;
};

}  // namespace quorvant
