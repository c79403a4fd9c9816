// The program: hands argv, the environment and the standard streams to the front end, with the
// settings that the build compiled in.
#include <unistd.h>

#include <new>

#include "frontend/deadline.h"
#include "frontend/error_line.h"
#include "frontend/restrictions.h"
#include "frontend/run.h"
#include "quotes/quote_client.h"
#include "report/print_table.h"

// Not every unistd.h declares it (OpenBSD's does not).
extern char** environ;

extern "C" const char quorvant_roots[];
extern "C" const char quorvant_roots_end[];

int main(int argc, char** argv) {
  using namespace quorvant;
  RestrictBeforeExchange();
  // Standard output gathers the table's lines; standard error speaks at once, and so can say
  // that memory ran out without any.
  FileDescriptorStream out(STDOUT_FILENO, std::size_t{64} << 10);
  FileDescriptorStream err(STDERR_FILENO);
  try {
    LoadTimeZone();
    const Invocation invocation{std::vector<std::string>(argv, argv + argc),
                                EnvironmentFrom(environ), out, err};
    const AuthorContacts contacts{QUORVANT_AUTHOR_URL, QUORVANT_AUTHOR_QQ, QUORVANT_AUTHOR_EMAIL};
    // The client is built on the call: a run that never retrieves never builds it.
    const QuoteSource retrieve_quotes = [](std::pmr::memory_resource& memory) {
      // The deadline covers the retrieval alone: a run that prints the banner or the usage is
      // never cut, however slowly they are read.
      ArmRunDeadline();
      // As soon as the answer is in, before the bank's bytes are decoded, the deadline is disarmed
      // and the network given up.
      QuoteClient client(QuoteClientConfig{QUORVANT_API_HOST, QUORVANT_SITE_HOST,
                                           std::string_view(quorvant_roots, quorvant_roots_end),
                                           [] {
                                             DisarmRunDeadline();
                                             RestrictAfterExchange();
                                           },
                                           QuoteTableShapeOf()});
      return GetLatest(client, memory);
    };
    return RunQuorvant(invocation, contacts, retrieve_quotes);
  } catch (const std::bad_alloc&) {
    return EndOutOfMemory(out, err);
  }
}
