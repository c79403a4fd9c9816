#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// An arena of texts made anew, where the texts at hand cannot serve as they are (unescaped, made
// valid UTF-8 or safe for a terminal, a tab widened, a label formatted): one after another in
// blocks that never move, so a text stays where it is as more are added, and many such texts cost
// an allocation per block rather than one per text. The last text added can be popped.
class MadeTexts {
 public:
  // The blocks come from memory.
  explicit MadeTexts(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : blocks_(memory) {}

  // Keeps parts joined as one text, and gives it.
  std::string_view Add(std::initializer_list<std::string_view> parts);

  // Keeps the text that write appends to the string it is given, which has room for size bytes
  // more, and gives it. write must append exactly size bytes: a block grown beyond its room would
  // move, and the texts before it with it. One that appends another number is a fault of the
  // program, which ends it (std::logic_error).
  template <typename Write>
  std::string_view Add(std::size_t size, Write write) {
    std::pmr::string& block = BlockWithRoom(size);
    const std::size_t start = block.size();
    write(block);
    CheckWritten(block, start, size);
    return std::string_view(block).substr(start);
  }

  // Pops text when it is the last text added, as a value that another replaces is of no more use;
  // any other text stays.
  void TakeBack(std::string_view text);

  // Where text, one of those added, lies in all the room the blocks were given one after another,
  // and the text of size bytes at such a place: a place and a size take half the room of a view.
  std::size_t PlaceOf(std::string_view text) const;
  std::string_view At(std::size_t place, std::size_t size) const;

 private:
  std::pmr::string& BlockWithRoom(std::size_t size);
  static void CheckWritten(const std::pmr::string& block, std::size_t start, std::size_t size);

  // Each block is filled up to the room it was given and never beyond, so it never moves.
  std::pmr::vector<std::pmr::string> blocks_;
  std::pmr::vector<std::size_t> block_places_;  // where each block's room begins
};

}  // namespace quorvant
