#pragma once

#include <rapidjson/error/error.h>

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>

namespace quorvant {

// What RapidJSON reads in place of the answer json, in one pass: a stream over the answer itself,
// so that no copy of it is made, and of the same length, so that its error offsets point into the
// answer. It differs in one way, its stand-in: an escaped surrogate that is not part of a pair,
// which RapidJSON rejects but which decodes as U+FFFD here, reads as \ufffd.
//
// RapidJSON reads it in situ, writing each string back through Put as it unescapes it, and lets
// it take the plain text of a string at once (TakePlainText) and a number as a whole
// (TakeNumber). A string without escapes needs no writing: it stands in the answer as it is. One
// with escapes is written apart, into memory from the resource the stream is made with.
class ReaderInput {
 public:
  using Ch = char;  // the names below are those RapidJSON asks of an input stream

  // A string with escapes is written apart in memory while it is read.
  explicit ReaderInput(std::string_view json,
                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  // The next character; '\0' at the end.
  char Peek() const { return current_; }

  // RapidJSON takes a quote only to open or close a string, and a backslash only to begin an
  // escape in one; within an escape, either is the escaped character.
  char Take() {
    const char taken = current_;
    if (pos_ >= escape_end_ && taken == '"') {
      in_string_ = !in_string_;
      if (in_string_) Open();
    } else if (pos_ >= escape_end_ && taken == '\\') {
      BeginEscape();
    }
    if (pos_ < json_.size()) ++pos_;
    Load();
    return taken;
  }

  // Within the text of a string, takes what may stand in it as it is, up to a quote, a backslash
  // or a control character.
  void TakePlainText();

  // Takes the number that begins here, as far as it goes, and gives the fault RapidJSON would
  // find in it, at the character where the stream then stands: JSON sets no limit to a number's
  // size, as RapidJSON, which reads numbers into doubles, would.
  rapidjson::ParseErrorCode TakeNumber();

  std::size_t Tell() const { return pos_; }

  // The writing half, through which RapidJSON puts each string's unescaped text and then '\0'.
  char* PutBegin() { return nullptr; }
  void Put(char c) {
    if (escaped_) unescaped_.push_back(c);
  }
  std::size_t PutEnd(char*) const { return Text().size() + 1; }

  // The last string read, right after its closing quote: in the answer, or written apart.
  std::string_view Text() const {
    if (TextInAnswer()) return json_.substr(text_begin_, pos_ - 1 - text_begin_);
    return std::string_view(unescaped_).substr(0, unescaped_.size() - 1);
  }
  bool TextInAnswer() const { return !escaped_; }
  // Whether the last string read stands in the answer and holds printable ASCII alone, as
  // nearly every text of the bank does: valid UTF-8, and safe and one column a byte in a
  // terminal.
  bool TextIsPrintableAscii() const { return !escaped_ && printable_; }
  // The text of the last number taken, in the answer.
  std::string_view Number() const { return number_; }

 private:
  void Load() {
    current_ = pos_ < json_.size() ? json_[pos_] : '\0';
    if (pos_ < stand_in_end_ && pos_ + 4 >= stand_in_end_)
      current_ = "fffd"[pos_ + 4 - stand_in_end_];
  }
  // Takes the plain text up to end, printable ASCII or not.
  void Took(std::size_t end, bool printable) {
    printable_ = printable_ && printable;
    if (escaped_) unescaped_.append(json_.substr(pos_, end - pos_));
    pos_ = end;
    Load();
  }
  // At the opening quote of a string.
  void Open() {
    text_begin_ = pos_ + 1;
    escaped_ = false;
    printable_ = true;
  }
  void BeginEscape();

  std::string_view json_;
  std::size_t pos_ = 0;
  char current_ = '\0';
  bool in_string_ = false;
  // The escape being read ends before escape_end_; the hex digits of a lone surrogate's, which
  // read as "fffd", before stand_in_end_.
  std::size_t escape_end_ = 0;
  std::size_t stand_in_end_ = 0;
  // The string being read: where its text begins, just past its opening quote, whether an escape
  // was met in it, from which on its text is written apart, and whether its plain text so far is
  // printable ASCII.
  std::size_t text_begin_ = 0;
  bool escaped_ = false;
  bool printable_ = true;
  std::pmr::string unescaped_;
  std::string_view number_;
};

}  // namespace quorvant
