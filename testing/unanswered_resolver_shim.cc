// Preloaded, makes every name lookup of a program wait for ever, as behind a resolver that never
// answers: the lookup neither returns nor fails.
#include <netdb.h>
#include <unistd.h>

extern "C" int getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**) {
  for (;;) sleep(3600);
}
