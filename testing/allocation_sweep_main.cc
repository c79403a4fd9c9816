// Runs a program that talks to a stand-in bank once for each allocation of its run, with that
// allocation failing once and with it failing onward, and tells how the runs ended:
//   allocation_sweep PROGRAM SHIM CERTIFICATE_DIR ANSWER PORT PATH [FIRST EVERY_UP_TO STRIDE]
// PATH is the way through the program (see kPaths); quotes, gzip and redirect serve the ANSWER
// file. Without FIRST, EVERY_UP_TO and STRIDE every allocation is failed in turn; with them, from
// FIRST on, every one up to EVERY_UP_TO, then every STRIDE-th. Prints one count a line, before a
// tab what it counts, and a line "fault<TAB>..." for each run that did not end soundly, so that
// the counts of sweeps that share out the allocations add up. A crash in a known fault of the TLS
// library's own is no fault of the program's: each such fault is listed on a line "library
// fault<TAB>...", with its runs and the stack of the first. Exits with 1 when any other run did not
// end soundly.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/allocation_sweep.h"
#include "testing/read_file.h"
#include "testing/scratch_directory.h"

namespace {

using quorvant::Ending;
using quorvant::ScriptedResponse;

// The bank refuses: the error line, with its time, is what the run prints.
constexpr char kRefusal[] = R"({"code":1,"message":"系统繁忙"})";
// A quote whose name holds a tab, widened to the stop that the .editorconfig sets.
constexpr char kQuoteWithTab[] =
    R"({"code":0,"message":"success","data":[{"currencyType":"014","currencyCHName":"美\t元",)"
    R"("currencyENName":"USD","reference":"709.45","foreignBuy":"707.46","foreignSell":"711.44",)"
    R"("cashBuy":"702.71","cashSell":"711.44","publishDate":"2026-12-15","publishTime":"09:30:00"}]})";
constexpr char kEditorConfig[] = "[*]\ntab_width = 3\n";
constexpr char kZone[] = "Asia/Shanghai";  // far from UTC, which a zone that failed to load gives

struct Path {
  std::vector<ScriptedResponse> script;
  std::vector<std::string> env;
  const char* editorconfig = nullptr;  // written into the working directory of the runs
};

Path PathNamed(const std::string& name, const std::string& answer, int port) {
  Path path;
  path.script = {quorvant::Answer(200, answer)};
  if (name == "zone") {
    path.script = {quorvant::Answer(200, kRefusal)};
    path.env = {std::string("TZ=") + kZone};
  } else if (name == "tab") {
    path.script = {quorvant::Answer(200, kQuoteWithTab)};
    path.editorconfig = kEditorConfig;
  } else if (name == "gzip") {
    path.script.front().gzip = true;
  } else if (name == "redirect") {
    const std::string moved = "https://127.0.0.1:" + std::to_string(port) + "/moved";
    path.script.insert(path.script.begin(), quorvant::Redirect(302, moved));
  } else if (name != "quotes") {
    throw std::runtime_error("no path " + name + " (quotes, zone, tab, gzip or redirect)");
  }
  return path;
}

// Runs the program in dir, holding the path's .editorconfig if any, and gives the sweep's clock
// the program's zone.
void PrepareFor(const Path& path, const std::filesystem::path& dir) {
  if (path.editorconfig != nullptr) std::ofstream(dir / ".editorconfig") << path.editorconfig;
  std::filesystem::current_path(dir);
  unsetenv("TZ");
  for (const std::string& entry : path.env) {
    if (entry.starts_with("TZ=")) setenv("TZ", entry.c_str() + 3, 1);
  }
  tzset();
}

struct Fault {
  unsigned long index;
  quorvant::FailureMode mode;
  quorvant::AllocationSweep::Result result;
};

const char* ModeName(quorvant::FailureMode mode) {
  return mode == quorvant::FailureMode::kOnce ? "once" : "onward";
}

// The frames of a stack as the shim writes it, on the line that lists them.
void PrintStack(const std::string& stack) {
  std::istringstream frames(stack);
  for (std::string frame; std::getline(frames, frame);) std::printf(" | %s", frame.c_str());
}

void PrintFault(const Fault& fault) {
  const quorvant::ProgramResult& run = fault.result.run;
  const std::string first_line = run.err.substr(0, run.err.find('\n'));
  std::printf("fault\tallocation %lu %s: %s (status %d, signal %d, %zu bytes out): %s", fault.index,
              ModeName(fault.mode), EndingName(fault.result.ending), run.status, run.signal,
              run.out.size(), first_line.c_str());
  if (!fault.result.crash_stack.empty()) {
    std::printf("; its stack:");
    PrintStack(fault.result.crash_stack);
  }
  std::printf("\n");
}

// The runs that crashed in one known fault of the TLS library, and the stack of the first.
struct LibraryFaultRuns {
  std::vector<std::string> runs;  // "INDEX once" or "INDEX onward"
  std::string stack;
};

void PrintLibraryFaults(const std::map<std::string, LibraryFaultRuns>& faults) {
  for (const auto& [name, at_fault] : faults) {
    std::printf("library fault\t%zu × %s, allocations", at_fault.runs.size(), name.c_str());
    for (const std::string& run : at_fault.runs) std::printf(" %s", run.c_str());
    std::printf("; the first one's stack:");
    PrintStack(at_fault.stack);
    std::printf("\n");
  }
}

// Indices swept while the port is held: other runs that need it wait half a minute at most.
constexpr std::size_t kIndicesPerTurn = 200;

int Sweep(const quorvant::SweepSetup& setup, unsigned long first, unsigned long every_up_to,
          unsigned long stride) {
  const unsigned long allocations = quorvant::AllocationSweep(setup).allocations();
  const std::vector<unsigned long> indices =
      quorvant::SweptIndices(allocations, first, every_up_to, stride);
  std::map<Ending, unsigned long> endings;
  std::map<std::string, unsigned long> messages;
  std::vector<Fault> faults;
  std::map<std::string, LibraryFaultRuns> library_faults;
  for (std::size_t turn = 0; turn < indices.size(); turn += kIndicesPerTurn) {
    const quorvant::AllocationSweep sweep(setup);
    for (std::size_t i = turn; i < std::min(indices.size(), turn + kIndicesPerTurn); ++i) {
      for (const auto mode : {quorvant::FailureMode::kOnce, quorvant::FailureMode::kOnward}) {
        quorvant::AllocationSweep::Result result = sweep.Run(indices[i], mode);
        ++endings[result.ending];
        if (result.ending == Ending::kErrorLine) {
          ++messages[quorvant::ErrorLineMessage(result.run.err)];
        }
        if (result.ending == Ending::kTlsLibraryFault) {
          LibraryFaultRuns& at_fault = library_faults[quorvant::KnownTlsFault(result.crash_stack)];
          if (at_fault.runs.empty()) at_fault.stack = std::move(result.crash_stack);
          at_fault.runs.push_back(std::to_string(indices[i]) + " " + ModeName(mode));
        } else if (!IsSound(result.ending)) {
          faults.push_back({indices[i], mode, std::move(result)});
        }
      }
    }
  }
  std::printf("%lu\tallocations in a run without failure\n", allocations);
  std::printf("%zu\truns\n", 2 * indices.size());
  for (const Ending ending :
       {Ending::kUnchanged, Ending::kErrorLine, Ending::kZoneUnloaded, Ending::kSignal,
        Ending::kHalfTable, Ending::kTwoLines, Ending::kWrongTime, Ending::kOther,
        Ending::kLibraryWords, Ending::kTlsLibraryFault, Ending::kPastDeadline}) {
    std::printf("%lu\t%s\n", endings[ending], EndingName(ending));
  }
  for (const auto& [message, count] : messages) {
    std::printf("%lu\terror line: %s\n", count, message.c_str());
  }
  PrintLibraryFaults(library_faults);
  for (const Fault& fault : faults) PrintFault(fault);
  return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 10) {
    std::fprintf(stderr,
                 "usage: allocation_sweep PROGRAM SHIM CERTIFICATE_DIR ANSWER PORT PATH "
                 "[FIRST EVERY_UP_TO STRIDE]\n");
    return 2;
  }
  try {
    const int port = std::stoi(argv[5]);
    const Path path = PathNamed(argv[6], quorvant::ReadFile(argv[4]), port);
    const auto absolute = [](const char* name) { return std::filesystem::absolute(name).string(); };
    const quorvant::SweepSetup setup{absolute(argv[1]), absolute(argv[2]), absolute(argv[3]),
                                     path.script,       path.env,          port};
    const quorvant::ScratchDirectory dir("quorvant-sweep");
    PrepareFor(path, dir.path());
    return argc == 10 ? Sweep(setup, std::stoul(argv[7]), std::stoul(argv[8]), std::stoul(argv[9]))
                      : Sweep(setup, 1, ~0UL, 1);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "allocation_sweep: %s\n", error.what());
    return 2;
  }
}
