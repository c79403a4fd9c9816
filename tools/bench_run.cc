// One measured run for tools/bench_measure.py:
//   bench_run OUT COMMAND [ARG...] [| COMMAND [ARG...]]...
// runs the command, or the pipeline, with standard input from /dev/null and standard output to
// OUT, and prints "NANOSECONDS STATUS PEAK_KIB [STATUS PEAK_KIB]...": the wall time from the
// first start to the last end, then each process's exit status (128 + N after signal N) and
// peak resident set as wait4 gives it.
// wait4's peak of a child counts the memory of the process it was forked from, up to the exec:
// forked from Python, every command would weigh 10 MiB or more. This program is linked
// statically and allocates little, so that the floor stays far below what is measured.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

constexpr int kMaxStages = 8;

long long Nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_run OUT COMMAND [ARG...] [| COMMAND [ARG...]]...\n", stderr);
    return 2;
  }
  // Each stage's words in place: a "|" becomes the null pointer that ends the stage before it.
  char** stages[kMaxStages];
  int stage_count = 0;
  stages[stage_count++] = argv + 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "|") != 0) continue;
    if (stage_count == kMaxStages || i + 1 == argc || stages[stage_count - 1] == argv + i) {
      std::fputs("bench_run: an empty stage or too many stages\n", stderr);
      return 2;
    }
    argv[i] = nullptr;
    stages[stage_count++] = argv + i + 1;
  }
  if (stages[stage_count - 1][0] == nullptr) {
    std::fputs("bench_run: an empty stage\n", stderr);
    return 2;
  }

  const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (out < 0 || null_input < 0) {
    std::fprintf(stderr, "bench_run: cannot open %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }

  pid_t pids[kMaxStages];
  int input = null_input;
  const long long start = Nanoseconds();
  for (int stage = 0; stage < stage_count; ++stage) {
    int pipe_ends[2] = {-1, -1};
    const bool last = stage + 1 == stage_count;
    if (!last && pipe2(pipe_ends, O_CLOEXEC) != 0) {
      std::fprintf(stderr, "bench_run: pipe: %s\n", std::strerror(errno));
      return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, last ? out : pipe_ends[1], 1);
    const int error =
        posix_spawnp(&pids[stage], stages[stage][0], &actions, nullptr, stages[stage], environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      std::fprintf(stderr, "bench_run: cannot start %s: %s\n", stages[stage][0],
                   std::strerror(error));
      return 1;
    }
    // Only the children may hold the pipe's ends, or a reader would never see its input end.
    if (input != null_input) close(input);
    if (!last) close(pipe_ends[1]);
    input = pipe_ends[0];
  }

  int statuses[kMaxStages];
  long peaks[kMaxStages];
  for (int stage = 0; stage < stage_count; ++stage) {
    int status = 0;
    rusage usage{};
    while (wait4(pids[stage], &status, 0, &usage) < 0) {
      if (errno != EINTR) {
        std::fprintf(stderr, "bench_run: wait4: %s\n", std::strerror(errno));
        return 1;
      }
    }
    statuses[stage] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    peaks[stage] = usage.ru_maxrss;
  }
  const long long elapsed = Nanoseconds() - start;

  std::printf("%lld", elapsed);
  for (int stage = 0; stage < stage_count; ++stage) {
    std::printf(" %d %ld", statuses[stage], peaks[stage]);
  }
  std::printf("\n");
  return 0;
}
