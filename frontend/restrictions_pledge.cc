// OpenBSD's pledge gives up the same in two calls; elsewhere there is nothing to give up with.
#include <unistd.h>

#include "frontend/restrictions.h"

namespace quorvant {

void RestrictBeforeExchange() {
#if defined(__OpenBSD__)
  pledge("stdio rpath inet dns", nullptr);
#endif
}

void RestrictAfterExchange() {
#if defined(__OpenBSD__)
  pledge("stdio rpath", nullptr);
#endif
}

}  // namespace quorvant
