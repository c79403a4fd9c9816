// A system with neither Landlock and seccomp nor pledge: there is nothing to give up with, and a
// run goes on with all it was started with.
#include "frontend/restrictions.h"

namespace quorvant {

void RestrictBeforeExchange() {}

void RestrictAfterExchange() {}

}  // namespace quorvant
