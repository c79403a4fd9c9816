#pragma once

#include <chrono>

namespace quorvant {

// How long a run may go without its answer before it ends itself: twice the exchange's limit.
// That limit counts from the request on, so the deadline leaves as long again for what comes
// before it (the TLS library's start, the trust store, slow machines and emulators) and for
// libcurl's coming back once its limit has run out: it cuts no exchange that the limit lets
// finish, only a run that something keeps from finishing at all.
inline constexpr std::chrono::seconds kRunDeadline{10};

// The message of the error line that a run past its deadline ends with.
inline constexpr char kDeadlineMessage[] = "no answer 10 seconds after the run started";

// Arms the deadline: kRunDeadline from now, whatever the run is doing then (waiting on the TLS
// library, the resolver or the kernel), the error line for kDeadlineMessage is written on
// standard error, stamped with the local time, and the process exits with status 1 at once,
// nothing written on standard output. Call it once, after LoadTimeZone; it uses SIGALRM.
void ArmRunDeadline();

// Disarms it: called once the exchange has ended, so that what follows (writing the table to a
// slow reader) is never cut.
void DisarmRunDeadline();

}  // namespace quorvant
