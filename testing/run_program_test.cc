#include "testing/run_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

namespace quorvant {
namespace {

// A signal that the test process handles, arriving while the program runs with its output still
// open, and after it has closed its output but not yet exited.
TEST(RunProgramTest, AHandledSignalKeepsTheProgramAndItsExitStatus) {
  struct sigaction action {};
  action.sa_handler = [](int) {};  // no SA_RESTART: a blocking call returns EINTR
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  for (const char* script : {"sleep 0.3; exit 3", "exec >&- 2>&-; sleep 0.3; exit 3"}) {
    const itimerval in_a_moment{{0, 0}, {0, 100'000}};
    setitimer(ITIMER_REAL, &in_a_moment, nullptr);
    const ProgramResult run = RunProgram("/bin/sh", {"sh", "-c", script}, {});
    EXPECT_EQ(run.status, 3) << script;
  }
  sigaction(SIGALRM, &previous, nullptr);
}

}  // namespace
}  // namespace quorvant
