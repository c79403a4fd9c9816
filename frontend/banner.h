#pragma once

#include <string>

#include "output/output_stream.h"

namespace quorvant {

// The author's contact details shown in the about banner; settings of the build.
struct AuthorContacts {
  std::string url;
  std::string qq;
  std::string email;
};

// Writes the six-line about banner.
void AuthorInformation(OutputStream& out, const AuthorContacts& contacts);

}  // namespace quorvant
