#include "frontend/deadline.h"

#include <signal.h>
#include <unistd.h>

#include <ctime>

#include "frontend/error_line.h"
#include "quotes/https/https_client.h"

namespace quorvant {
namespace {

static_assert(kRunDeadline >= 2 * kExchangeTimeLimit,
              "the deadline leaves the exchange its whole limit and as long again");
static_assert(kRunDeadline == std::chrono::seconds(10), "kDeadlineMessage names the deadline");

// Seconds east of UTC when the deadline was armed: the handler may not read the time zone. A
// change of the clocks in the seconds between leaves the stamp an hour off.
long armed_utc_offset = 0;

// Only what a signal handler may call: time, write, _exit, and code of our own. time is the clock
// of every other error line's stamp (a coarser one than clock_gettime's CLOCK_REALTIME, which can
// be a second ahead of it at the turn of a second).
void EndPastDeadline(int /*signal*/) {
  char line[kErrorLineInPlaceRoom];
  const std::string_view text = FormatErrorLineInPlace(
      kDeadlineMessage, CivilTime(std::time(nullptr) + armed_utc_offset), line);
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  _exit(1);
}

}  // namespace

void ArmRunDeadline() {
  const std::time_t now = std::time(nullptr);
  std::tm local_time{};
  localtime_r(&now, &local_time);
  armed_utc_offset = local_time.tm_gmtoff;
  struct sigaction action {};
  action.sa_handler = EndPastDeadline;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  sigset_t alarm_signal;
  sigemptyset(&alarm_signal);
  sigaddset(&alarm_signal, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm_signal, nullptr);  // a mask inherited would hold it back
  alarm(static_cast<unsigned>(kRunDeadline.count()));
}

void DisarmRunDeadline() { alarm(0); }

}  // namespace quorvant
