#pragma once

#include <cstdint>

namespace quorvant {

// What a run's Landlock ruleset handles, laid out as the kernel's landlock_ruleset_attr of
// version 6, which a kernel of any version takes as long as the fields it lacks are 0.
struct LandlockRuleset {
  std::uint64_t handled_access_fs = 0;
  std::uint64_t handled_access_net = 0;  // TCP, which the exchange needs: never handled
  std::uint64_t scoped = 0;
};

// For the kernel's Landlock version: every right of the file system that changes it or runs a
// program, and ioctl on a device opened later, as far as the version knows them (a kernel
// refuses a ruleset that names a right it does not know), and the scoping of signals and of
// abstract Unix sockets to the run itself. None of it is granted anywhere.
LandlockRuleset LandlockRulesetFor(long version);

}  // namespace quorvant
