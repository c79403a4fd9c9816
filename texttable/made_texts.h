#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

// Texts made anew for a table, where the texts it was given are not drawn as they are (a tab
// widened, a label formatted, or a caller's own), one after another in blocks that never move: a
// text stays where it is as more are added, and a table of many such texts costs an allocation
// per block rather than one per text.
class MadeTexts {
 public:
  // Keeps parts joined as one text, and gives it.
  std::string_view Add(std::initializer_list<std::string_view> parts);

 private:
  // Each block is filled up to the room it was given and never beyond, so it never moves.
  std::vector<std::string> blocks_;
};

}  // namespace quorvant
