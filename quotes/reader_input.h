#pragma once

#include <cstddef>
#include <string_view>

namespace quorvant {

// What RapidJSON reads in place of the answer json: a stream over the answer itself, so that no
// copy of it is made, and of the same length, so that its error offsets point into the answer. It
// reads otherwise in two ways, decided as the reading goes:
// - an escaped surrogate that is not part of a pair, which RapidJSON rejects but which decodes
//   as U+FFFD here, reads as \ufffd;
// - every number reads as a 0 padded with spaces, whose own text NumberAt finds in the answer at
//   the same offset: RapidJSON rejects numbers too big for a double, while JSON sets no limit.
// A faulty number reads as it is, so that RapidJSON finds the same fault.
class ReaderInput {
 public:
  using Ch = char;  // the names below are those RapidJSON asks of an input stream

  explicit ReaderInput(std::string_view json);

  // The next character; '\0' at the end.
  char Peek() const { return current_; }

  char Take() {
    const char taken = current_;
    if (pos_ + 1 < plain_end_) {
      current_ = json_[++pos_];
    } else if (pos_ < json_.size()) {
      Step();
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
  // Moves on by one character where the next may not read as it is.
  void Step();
  // Sets what pos_ reads as, and how far the text after it reads as it is.
  void Settle();
  // Decides how the text from decided_ on reads, its next character at least.
  void Decide();
  std::size_t PastEscape(std::size_t pos);
  std::size_t PastNumber(std::size_t start);

  std::string_view json_;
  std::size_t pos_ = 0;
  char current_ = '\0';
  std::size_t plain_end_ = 0;  // the text before it, after pos_, reads as it is
  std::size_t decided_ = 0;    // the text before it reads as decided
  bool in_string_ = false;
  // Where the text reads otherwise, within what is decided: a number's stand-in, or the hex
  // digits of a lone surrogate's escape.
  std::size_t stand_in_begin_ = 0;
  std::size_t stand_in_end_ = 0;
  bool number_stand_in_ = false;
};

// The text of the number that starts at start in json.
std::string_view NumberAt(std::string_view json, std::size_t start);

}  // namespace quorvant
