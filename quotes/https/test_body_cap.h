#pragma once

#include <cstddef>

#include "quotes/https/body_cap.h"

namespace quorvant {

// The body cap that the tests give a client: the program's size, with words of the tests' own.
inline const BodyCap kTestBodyCap = {std::size_t{32} << 20, "the body passed its cap"};

}  // namespace quorvant
