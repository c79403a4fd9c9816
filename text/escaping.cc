#include "text/escaping.h"

#include <cstdio>

namespace quorvant {

void AppendHexEscape(std::string& out, char kind, int digits, unsigned value) {
  // The longest escape asked for, \U with 8 digits, takes 11 bytes with its NUL.
  char escape[16];
  const int length = std::snprintf(escape, sizeof escape, "\\%c%0*x", kind, digits, value);
  out.append(escape, static_cast<std::size_t>(length));
}

}  // namespace quorvant
