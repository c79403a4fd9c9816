// OpenBSD's pledge gives up the same in two calls.
#include <unistd.h>

#include "frontend/restrictions.h"

namespace quorvant {

void RestrictBeforeExchange() { pledge("stdio rpath inet dns", nullptr); }

void RestrictAfterExchange() { pledge("stdio rpath", nullptr); }

}  // namespace quorvant
