#include "frontend/run.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "frontend/error_line.h"
#include "frontend/options.h"
#include "quotes/answer_envelope.h"
#include "report/print_table.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

// The status of a run whose output is drawn: a failed write must not look like success. A closed
// pipe (when SIGPIPE is ignored) ends quietly, since its reader left on purpose.
int OutputStatus(const Invocation& invocation, const std::string& program_name) {
  invocation.out.Flush();
  const int error = invocation.out.write_error();
  if (error == 0) return 0;
  if (error != EPIPE) {
    invocation.err.Write(program_name +
                         ": could not write standard output: " + std::strerror(error) + "\n");
  }
  return 1;
}

int RunFlow(const Invocation& invocation, const AuthorContacts& contacts,
            const QuoteSource& retrieve_quotes, std::pmr::memory_resource& answer_memory) {
  const ParsedOptions options = ParseOptions(invocation.args);
  const std::string program_name = invocation.args.empty() ? "" : invocation.args.front();
  switch (options.outcome) {
    case ParsedOptions::Outcome::kHelp:
      invocation.err.Write(UsageListing(program_name));
      return 0;
    case ParsedOptions::Outcome::kError:
      invocation.err.Write(options.error + "\n" + UsageListing(program_name));
      return 2;
    case ParsedOptions::Outcome::kRun:
      break;
  }

  if (options.author) {
    AuthorInformation(invocation.out, contacts);
    return OutputStatus(invocation, program_name);
  }
  LatestQuotes latest = retrieve_quotes(answer_memory);
  if (latest.error) {
    WriteErrorLine(invocation.err, *latest.error);
    return 1;  // a failed retrieval must not look like success to a script
  }
  PrintTable(invocation.out, latest, answer_memory);
  return OutputStatus(invocation, program_name);
}

}  // namespace

int RunQuorvant(const Invocation& invocation, const AuthorContacts& contacts,
                const QuoteSource& retrieve_quotes) {
  // Whatever the run makes of the answer draws from one budget, given to each that draws on it, and
  // is freed before the budget ends.
  MemoryBudget budget(kAnswerBudgetBytes);
  try {
    InitTextWidth(invocation.env);
    return RunFlow(invocation, contacts, retrieve_quotes, budget);
  } catch (const AnswerTooLarge& refused) {
    // The table takes all its memory before it writes a line, so there is nothing to take back.
    invocation.out.Drop();
    WriteErrorLine(invocation.err, refused.what());
    return 1;
  } catch (const std::bad_alloc&) {
    return EndOutOfMemory(invocation.out, invocation.err);
  }
}

int EndOutOfMemory(OutputStream& out, OutputStream& err) {
  out.Drop();
  WriteOutOfMemoryLine(err);
  return 1;
}

Environment EnvironmentFrom(const char* const* entries) {
  Environment env;
  for (; entries && *entries; ++entries) {
    const char* equals = std::strchr(*entries, '=');
    if (equals == nullptr) continue;
    // The first definition of a name wins, as getenv would find it.
    env.emplace(std::string(*entries, equals), std::string(equals + 1));
  }
  return env;
}

}  // namespace quorvant
