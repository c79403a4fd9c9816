#pragma once

#include <functional>
#include <memory_resource>
#include <string>
#include <vector>

#include "frontend/banner.h"
#include "output/output_stream.h"
#include "quotes/quote_records.h"
#include "textwidth/environment.h"

namespace quorvant {

// One invocation as the operating system hands it over.
struct Invocation {
  std::vector<std::string> args;  // argument zero first
  Environment env;
  OutputStream& out;
  OutputStream& err;
};

// The quote retrieval of one run: called at most once, and not at all for help, an option error
// or the banner, with the memory that the quotes are to draw on (the answer's budget).
using QuoteSource = std::function<LatestQuotes(std::pmr::memory_resource& memory)>;

// Runs the program once and returns the exit status: 0 after the banner, the report or a help
// request; 1 after a failed retrieval, an answer that needs more than its memory budget, a failed
// write to out or running out of memory, each said in one line on err; 2 after an option error. A
// closed pipe on out ends the process by SIGPIPE at the write, as it ends any filter, unless the
// signal is ignored: then it is a failed write and the run ends quietly with 1. Out gets the output
// whole or, after a failure, nothing that it still gathers.
int RunQuorvant(const Invocation& invocation, const AuthorContacts& contacts,
                const QuoteSource& retrieve_quotes);

// Ends a run that ran out of memory, allocating nothing: drops what out still gathers, writes the
// error line "out of memory" on err and returns the exit status, 1.
int EndOutOfMemory(OutputStream& out, OutputStream& err);

// The environment from a null-terminated list of NAME=value entries such as environ.
Environment EnvironmentFrom(const char* const* entries);

}  // namespace quorvant
