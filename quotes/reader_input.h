#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvant {

// What RapidJSON reads in place of the answer json: a stream over the answer itself, so that no
// copy of it is made, and of the same length, so that its error offsets point into the answer. It
// reads otherwise in two ways, its stand-ins:
// - an escaped surrogate that is not part of a pair, which RapidJSON rejects but which decodes
//   as U+FFFD here, reads as \ufffd;
// - every number reads as a 0 padded with spaces, whose own text NumberAt finds in the answer at
//   the same offset: RapidJSON rejects numbers too big for a double, while JSON sets no limit.
// A faulty number reads as it is, so that RapidJSON finds the same fault.
//
// The stand-ins are found ahead of the reading, a batch at a time, and the reading walks the
// text with one cursor, stepping into the next stand-in where it starts.
class ReaderInput {
 public:
  using Ch = char;  // the names below are those RapidJSON asks of an input stream

  // The most stand-ins found ahead at once: 32 MiB of numbers hold millions of them.
  static constexpr std::size_t kStandInsAhead = 4096;

  explicit ReaderInput(std::string_view json);

  // The next character; '\0' at the end.
  char Peek() const { return current_; }

  char Take() {
    const char taken = current_;
    if (pos_ + 1 < plain_end_) {
      current_ = json_[++pos_];
    } else if (pos_ < json_.size()) {
      ++pos_;
      Settle();
    }
    return taken;
  }

  std::size_t Tell() const { return pos_; }

  // The writing half of a stream, which RapidJSON names only in branches that parsing in place
  // takes, and which is never called.
  char* PutBegin() { return nullptr; }
  void Put(char) {}
  std::size_t PutEnd(char*) { return 0; }

 private:
  // Text from begin to end that reads otherwise: a number as "0" and spaces, or the four hex
  // digits of a lone surrogate's escape as "fffd".
  struct StandIn {
    std::size_t begin;
    std::size_t end;
    bool number;
  };

  // Sets what pos_ reads as, and how far the text from it reads as it is.
  void Settle();
  // Finds the next batch of stand-ins, from found_end_ on.
  void FindStandIns();
  std::size_t PastEscape(std::size_t pos);
  std::size_t PastNumber(std::size_t start);

  std::string_view json_;
  std::size_t pos_ = 0;
  char current_ = '\0';
  std::size_t plain_end_ = 0;  // the text from pos_ up to it reads as it is
  // The batch: in order, every stand-in from where the batch was found up to found_end_, then
  // one that never begins, so that the reading needs no bounds check.
  std::vector<StandIn> stand_ins_;
  const StandIn* next_ = nullptr;  // the first of the batch that does not end at or before pos_
  std::size_t found_end_ = 0;
  bool in_string_ = false;  // at found_end_
};

// The text of the number that starts at start in json.
std::string_view NumberAt(std::string_view json, std::size_t start);

}  // namespace quorvant
