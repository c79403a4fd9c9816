// Runs a program that talks to a stand-in bank once for each allocation of its run, with that
// allocation failing once and with it failing onward, and tells how the runs ended:
//   allocation_sweep PROGRAM SHIM CERTIFICATE_DIR ANSWER PORT [EVERY_UP_TO STRIDE]
// Without EVERY_UP_TO and STRIDE every allocation is failed in turn; with them every one up to
// EVERY_UP_TO, then every STRIDE-th. A crash whose innermost frames are inside the TLS library is
// listed apart with its stack, as that library's own. Exits with 1 when any other run did not end
// soundly.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/allocation_sweep.h"
#include "testing/read_file.h"

namespace {

using quorvant::Ending;

struct Fault {
  unsigned long index;
  quorvant::FailureMode mode;
  Ending ending;
  quorvant::ProgramResult run;
};

// The crashes inside the TLS library at one site, and the stack of the first.
struct LibraryCrashes {
  std::vector<std::string> runs;  // "INDEX once" or "INDEX onward"
  std::string stack;
};

const char* ModeName(quorvant::FailureMode mode) {
  return mode == quorvant::FailureMode::kOnce ? "once" : "onward";
}

void PrintLibraryCrashes(const std::map<quorvant::CrashSite, LibraryCrashes>& crashes) {
  for (const auto& [site, at_site] : crashes) {
    std::printf("  %zu × %s in %s, allocations", at_site.runs.size(), site.function.c_str(),
                site.library.c_str());
    for (const std::string& run : at_site.runs) std::printf(" %s", run.c_str());
    std::printf("; the first one's stack:\n");
    std::istringstream frames(at_site.stack);
    for (std::string frame; std::getline(frames, frame);) std::printf("    %s\n", frame.c_str());
  }
}

void PrintFault(const Fault& fault) {
  const std::string first_line = fault.run.err.substr(0, fault.run.err.find('\n'));
  std::printf("  allocation %lu %s: %s (status %d, signal %d, %zu bytes out): %s\n", fault.index,
              ModeName(fault.mode), EndingName(fault.ending), fault.run.status, fault.run.signal,
              fault.run.out.size(), first_line.c_str());
}

// Indices swept while the port is held: other runs that need it wait half a minute at most.
constexpr std::size_t kIndicesPerTurn = 200;

int Sweep(const quorvant::SweepSetup& setup, unsigned long every_up_to, unsigned long stride) {
  const unsigned long allocations = quorvant::AllocationSweep(setup).allocations();
  const std::vector<unsigned long> indices =
      quorvant::SweptIndices(allocations, every_up_to, stride);
  std::map<Ending, unsigned long> endings;
  std::map<std::string, unsigned long> messages;
  std::vector<Fault> faults;
  std::map<quorvant::CrashSite, LibraryCrashes> library_crashes;
  unsigned long library_crash_count = 0;
  for (std::size_t turn = 0; turn < indices.size(); turn += kIndicesPerTurn) {
    const quorvant::AllocationSweep sweep(setup);
    for (std::size_t i = turn; i < std::min(indices.size(), turn + kIndicesPerTurn); ++i) {
      for (const auto mode : {quorvant::FailureMode::kOnce, quorvant::FailureMode::kOnward}) {
        quorvant::ProgramResult run = sweep.Run(indices[i], mode);
        const Ending ending = Judge(run, sweep.table());
        ++endings[ending];
        if (ending == Ending::kErrorLine) ++messages[quorvant::ErrorLineMessage(run.err)];
        if (IsSound(ending)) continue;
        if (ending == Ending::kSignal) {
          std::string stack = sweep.CrashStack();
          const quorvant::CrashSite site = quorvant::SiteOf(stack);
          if (quorvant::IsTlsLibrary(site.library)) {
            LibraryCrashes& at_site = library_crashes[site];
            if (at_site.runs.empty()) at_site.stack = std::move(stack);
            at_site.runs.push_back(std::to_string(indices[i]) + " " + ModeName(mode));
            ++library_crash_count;
            continue;
          }
        }
        faults.push_back({indices[i], mode, ending, std::move(run)});
      }
    }
  }
  std::printf("allocations in a run without failure: %lu\n", allocations);
  std::printf("runs: %zu (%zu allocations, each once and onward)\n", 2 * indices.size(),
              indices.size());
  std::printf("sound endings: %lu (table %lu, error line %lu)\n",
              endings[Ending::kTable] + endings[Ending::kErrorLine], endings[Ending::kTable],
              endings[Ending::kErrorLine]);
  std::printf("crashes inside the TLS library, its own: %lu\n", library_crash_count);
  std::printf("faults: %zu (signal %lu, half table %lu, two lines %lu, other %lu)\n", faults.size(),
              endings[Ending::kSignal] - library_crash_count, endings[Ending::kHalfTable],
              endings[Ending::kTwoLines], endings[Ending::kOther]);
  std::printf("error lines:\n");
  for (const auto& [message, count] : messages) std::printf("  %lu × %s\n", count, message.c_str());
  if (!library_crashes.empty()) std::printf("crashes inside the TLS library:\n");
  PrintLibraryCrashes(library_crashes);
  if (!faults.empty()) std::printf("faults:\n");
  for (const Fault& fault : faults) PrintFault(fault);
  return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) {
    std::fprintf(stderr,
                 "usage: allocation_sweep PROGRAM SHIM CERTIFICATE_DIR ANSWER PORT "
                 "[EVERY_UP_TO STRIDE]\n");
    return 2;
  }
  try {
    const quorvant::SweepSetup setup{argv[1], argv[2], argv[3], quorvant::ReadFile(argv[4]),
                                     std::stoi(argv[5])};
    return argc == 8 ? Sweep(setup, std::stoul(argv[6]), std::stoul(argv[7]))
                     : Sweep(setup, ~0UL, 1);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "allocation_sweep: %s\n", error.what());
    return 2;
  }
}
