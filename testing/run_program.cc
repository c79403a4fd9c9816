/*
 * Starts a program with its output captured, waits for it under a time limit and reports what it
 * wrote and how it ended. RunProgram sets up the two output channels, spawns the program, by way
 * of an emulator when its file needs one, and closes its own copies of the write ends. One poll
 * loop then gathers both streams until they end or the deadline passes, and only after that is the
 * process reaped for its status or signal.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quorvant {
namespace {

// The pointers borrow from texts, which must outlive their use. An empty env yields a lone null
// pointer, so the program gets an empty environment, not the caller's.
std::vector<char*> NullTerminated(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

struct Command {
  std::string program;
  std::vector<std::string> args;
};

// Whether program is built for 32-bit x86, which this machine runs only under an emulator.
bool IsI386Program(const std::string& program) {
  unsigned char head[20] = {};
  std::ifstream file(program, std::ios::binary);
  file.read(reinterpret_cast<char*>(head), sizeof head);
  constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
  constexpr unsigned char kMachine386 = 3;  // e_machine, little-endian, at offset 18
  // A missing file, or one shorter than 20 bytes, leaves the stream failed and counts as not i386.
  return file && std::equal(std::begin(kElfMagic), std::end(kElfMagic), head) &&
         head[18] == kMachine386 && head[19] == 0;
}

// A program of the build runs under the build's emulator, with its argument zero as given;
// the machine's own programs, such as /bin/sh, run as they are.
Command UnderEmulator(const std::string& program, const std::vector<std::string>& args) {
  const char* const emulator = QUORVANT_TEST_EMULATOR;  // empty in a native build
  if (*emulator == '\0' || !IsI386Program(program)) return {program, args};
  // Args {"q", "x"} for /b/q become {emulator, "-0", "q", "/b/q", "x"}; the insert below skips
  // args[0], already passed after "-0".
  Command command{emulator, {emulator, "-0", args.empty() ? program : args.front(), program}};
  if (!args.empty()) command.args.insert(command.args.end(), args.begin() + 1, args.end());
  return command;
}

// A pseudo-terminal in raw mode: its controlling side, to read, and the terminal itself.
std::array<int, 2> RawTerminal() {
  const int controller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  const int terminal = open(ptsname(controller), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios settings{};
  if (terminal < 0 || tcgetattr(terminal, &settings) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // Raw mode keeps the terminal from turning "\n" into "\r\n", so the bytes arrive as written.
  cfmakeraw(&settings);
  tcsetattr(terminal, TCSANOW, &settings);
  return {controller, terminal};
}

// What OutputReader::kCallerKeepingTheEnd keeps at least.
constexpr std::size_t kKeptEnd = 4096;

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, OutputReader output_reader,
                         std::chrono::milliseconds time_limit) {
  std::array<int, 2> out_pipe{};
  std::array<int, 2> err_pipe{};
  if (pipe2(err_pipe.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (output_reader == OutputReader::kCallerOnATerminal) {
    // Same order as a pipe, reading end first, so the code below treats both alike.
    out_pipe = RawTerminal();
  } else if (pipe2(out_pipe.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (output_reader == OutputReader::kGone) {
    // With no reader left before the program starts, its first write to standard output meets a
    // broken pipe.
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t default_action;
  sigemptyset(&default_action);
  // An ignored SIGPIPE would be inherited across the spawn, and a broken pipe would then not end
  // the program.
  sigaddset(&default_action, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &default_action);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const Command command = UnderEmulator(program, args);
  const int spawned = posix_spawn(&pid, command.program.c_str(), &actions, &attributes,
                                  NullTerminated(command.args).data(), NullTerminated(env).data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the reads below would never see the end of the stream.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (spawned != 0) {
    if (out_pipe[0] >= 0) close(out_pipe[0]);
    close(err_pipe[0]);
    throw std::runtime_error("cannot start " + program);
  }

  ProgramResult result;
  std::array<pollfd, 2> fds{{{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  int open_pipes = out_pipe[0] >= 0 ? 2 : 1;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A negative timeout would make poll wait forever, so a spent limit counts as a timeout here.
    // The time left is worked out afresh each round, so interruptions don't extend it.
    const int ready =
        left.count() <= 0 ? 0 : poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // The process is not reaped yet, so pid still names it. A run killed here normally reports
      // SIGKILL as its signal and keeps the output read so far.
      kill(pid, SIGKILL);
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // Any event leads to a read, a hang-up without data too: that read returns the end and
      // closes the descriptor. poll skips negative descriptors.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
        if (i == 0) result.out_size += static_cast<std::size_t>(got);
        // Trimming waits until more than 8192 bytes are held, then keeps the last 4096: 8000 held
        // plus 4096 read makes 12096, of which 8000 go. out_size still counts them all.
        if (i == 0 && output_reader == OutputReader::kCallerKeepingTheEnd &&
            result.out.size() > 2 * kKeptEnd) {
          result.out.erase(0, result.out.size() - kKeptEnd);
        }
      } else {  // a pseudo-terminal whose last writer has gone reads as EIO
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int wait_status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(pid, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited == pid && WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (waited == pid && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  return result;
}

}  // namespace quorvant
