#pragma once

#include <cstddef>
#include <memory_resource>
#include <string>
#include <string_view>

namespace quorvant {

// What RapidJSON reads in place of the answer json, in one pass: a stream over the answer itself,
// so that no copy of it is made, and of the same length, so that its error offsets point into the
// answer. It reads otherwise in two ways, its stand-ins:
// - an escaped surrogate that is not part of a pair, which RapidJSON rejects but which decodes
//   as U+FFFD here, reads as \ufffd;
// - every number reads as a 0 padded with spaces, its own text kept as Number(): RapidJSON
//   rejects numbers too big for a double, while JSON sets no limit.
// A faulty number reads as it is, so that RapidJSON finds the same fault.
//
// RapidJSON reads it in situ, writing each string back through Put as it unescapes it, and lets
// it take the plain text of a string at once (TakePlainText). A string without escapes needs no
// writing: it stands in the answer as it is. One with escapes is written apart, into memory from
// the default memory resource of the time the stream is made.
class ReaderInput {
 public:
  using Ch = char;  // the names below are those RapidJSON asks of an input stream

  // A string with escapes is written apart in memory while it is read.
  explicit ReaderInput(std::string_view json,
                       std::pmr::memory_resource* memory = std::pmr::get_default_resource());

  // The next character; '\0' at the end.
  char Peek() const { return current_; }

  char Take() {
    const char taken = current_;
    Advance();
    return taken;
  }

  // Within the text of a string, takes what may stand in it as it is, up to a quote, a backslash
  // or a control character.
  void TakePlainText();

  std::size_t Tell() const { return pos_; }

  // The writing half, through which RapidJSON puts each string's unescaped text and then '\0'.
  char* PutBegin() { return nullptr; }
  void Put(char c) {
    if (!TextInAnswer()) unescaped_.push_back(c);
  }
  std::size_t PutEnd(char*) const { return Text().size() + 1; }

  // The last string read, right after its closing quote: in the answer, or written apart.
  std::string_view Text() const {
    if (TextInAnswer()) return json_.substr(text_begin_, pos_ - 1 - text_begin_);
    return std::string_view(unescaped_).substr(0, unescaped_.size() - 1);
  }
  bool TextInAnswer() const { return !escaped_; }
  // The text of the last number read, in the answer.
  std::string_view Number() const { return number_; }

 private:
  // A stretch of the answer that reads as a whole, from begin to end.
  enum class Span { kAsIs, kNumber, kLoneSurrogate };

  // Steps to the next character.
  void Advance();
  // Sets what pos_ reads as.
  void Settle();
  void BeginEscape();
  void BeginNumber();
  void BeginSpan(Span span, std::size_t length);

  std::string_view json_;
  std::size_t pos_ = 0;
  char current_ = '\0';
  bool in_string_ = false;
  Span span_ = Span::kAsIs;
  std::size_t span_begin_ = 0;
  std::size_t span_end_ = 0;
  // The string being read: where its text begins, just past its opening quote, and whether an
  // escape was met in it, from which on its text is written apart.
  std::size_t text_begin_ = 0;
  bool escaped_ = false;
  std::pmr::string unescaped_;
  std::string_view number_;
};

}  // namespace quorvant
