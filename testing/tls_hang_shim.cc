// Loaded with LD_PRELOAD, holds a program at its first TLS call for good, as a deadlocked TLS
// library or a kernel that never answers would: the program's first SSL_connect never returns.
#include <unistd.h>

struct ssl_st;

extern "C" int SSL_connect(ssl_st* /*connection*/) {
  for (;;) pause();
}
