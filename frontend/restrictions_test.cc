// Each attempt made in a child process that has given up what a run gives up, up to the step
// named: the kernel refuses what is given up and allows the rest.
#include "frontend/restrictions.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frontend/landlock_ruleset.h"
#include "testing/scratch_directory.h"

namespace quorvant {
namespace {

// What the attempts work on, made before the child gives anything up.
struct Scene {
  std::string dir;            // holds the file "kept" and nothing else
  std::string kept;           // a file of the scene
  int open_file = -1;         // kept, opened for appending
  int listener = -1;          // a TCP socket listening on 127.0.0.1
  sockaddr_in address{};      // the listener's
  int unbound = -1;           // a TCP socket neither bound nor connected
  std::string terminal_path;  // a pseudo-terminal's
  int terminal = -1;          // it, opened before: the child's controlling terminal
};

// An attempt returns 0 when it succeeds and the error it met otherwise.
using Attempt = int (*)(const Scene&);

int ErrorOf(long result) { return result < 0 ? errno : 0; }

int StartProgram(const Scene&) {
  execl("/bin/true", "true", nullptr);
  return errno;  // /bin/true exits 0 when the program did start
}

int CreateFile(const Scene& scene) {
  return ErrorOf(open((scene.dir + "/made").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
}

int CreateFileOpenedForReading(const Scene& scene) {
  return ErrorOf(open((scene.dir + "/made").c_str(), O_RDONLY | O_CREAT, 0600));
}

int OpenForWriting(const Scene& scene) { return ErrorOf(open(scene.kept.c_str(), O_WRONLY)); }

int Truncate(const Scene& scene) { return ErrorOf(truncate(scene.kept.c_str(), 0)); }

int Rename(const Scene& scene) {
  return ErrorOf(rename(scene.kept.c_str(), (scene.dir + "/renamed").c_str()));
}

int Remove(const Scene& scene) { return ErrorOf(unlink(scene.kept.c_str())); }

int MakeDirectory(const Scene& scene) { return ErrorOf(mkdir((scene.dir + "/sub").c_str(), 0700)); }

int ReadFile(const Scene& scene) {
  const int fd = open(scene.kept.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  char text[4];
  return ErrorOf(read(fd, text, sizeof text));
}

int ListDirectory(const Scene& scene) {
  DIR* const dir = opendir(scene.dir.c_str());
  if (dir == nullptr) return errno;
  errno = 0;
  return readdir(dir) == nullptr ? ENOENT : 0;
}

int WriteOpenDescriptor(const Scene& scene) { return ErrorOf(write(scene.open_file, "x", 1)); }

int Connect(const Scene& scene) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return errno;
  return ErrorOf(
      connect(fd, reinterpret_cast<const sockaddr*>(&scene.address), sizeof scene.address));
}

int ConnectMadeSocket(const Scene& scene) {
  return ErrorOf(connect(scene.unbound, reinterpret_cast<const sockaddr*>(&scene.address),
                         sizeof scene.address));
}

int BindMadeSocket(const Scene& scene) {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ErrorOf(bind(scene.unbound, reinterpret_cast<const sockaddr*>(&any), sizeof any));
}

int MakeDatagramSocket(const Scene&) { return ErrorOf(socket(AF_INET, SOCK_DGRAM, 0)); }

// What the user's shell would read as typed once the program ends.
int PushTerminalInput(const Scene& scene) {
  const char typed = 'x';
  return ErrorOf(ioctl(scene.terminal, TIOCSTI, &typed));
}

int AskTheConsole(const Scene& scene) {
  char request = 6;  // TIOCL_GETSHIFTSTATE; a pseudo-terminal knows none of them
  return ErrorOf(ioctl(scene.terminal, TIOCLINUX, &request));
}

int ReadTerminalSettings(const Scene& scene) {
  termios settings{};
  return ErrorOf(tcgetattr(scene.terminal, &settings));
}

int ReadSettingsOfTerminalOpenedAfter(const Scene& scene) {
  const int fd = open(scene.terminal_path.c_str(), O_RDONLY | O_NOCTTY);
  if (fd < 0) return errno;
  termios settings{};
  return ErrorOf(tcgetattr(fd, &settings));
}

enum class Step { kBeforeExchange, kAfterExchange };

// The attempt's error in a child that took the steps up to step.
int ErrorInChild(const Scene& scene, Step step, Attempt attempt) {
  const pid_t child = fork();
  if (child == 0) {
    setsid();  // a session of its own, the terminal its controlling one
    ioctl(scene.terminal, TIOCSCTTY, 0);
    RestrictBeforeExchange();
    if (step == Step::kAfterExchange) RestrictAfterExchange();
    _exit(attempt(scene));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

long LandlockVersion() {
  return syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
}

// A null filter is refused as a bad address where seccomp filters exist.
bool HasSeccompFilters() {
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, nullptr) < 0 && errno == EFAULT;
}

class RestrictionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_.dir = scratch_.path().string();
    scene_.kept = scene_.dir + "/kept";
    scene_.open_file = open(scene_.kept.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(scene_.open_file, 0);
    ASSERT_EQ(write(scene_.open_file, "kept", 4), 4);
    scene_.listener = socket(AF_INET, SOCK_STREAM, 0);
    scene_.address.sin_family = AF_INET;
    scene_.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof scene_.address;
    ASSERT_EQ(
        bind(scene_.listener, reinterpret_cast<sockaddr*>(&scene_.address), sizeof scene_.address),
        0);
    ASSERT_EQ(listen(scene_.listener, 16), 0);
    ASSERT_EQ(getsockname(scene_.listener, reinterpret_cast<sockaddr*>(&scene_.address), &length),
              0);
    scene_.unbound = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(scene_.unbound, 0);
    terminal_master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_master_, 0);
    ASSERT_EQ(grantpt(terminal_master_), 0);
    ASSERT_EQ(unlockpt(terminal_master_), 0);
    scene_.terminal_path = ptsname(terminal_master_);
    scene_.terminal = open(scene_.terminal_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(scene_.terminal, 0);
  }

  void TearDown() override {
    close(scene_.terminal);
    close(terminal_master_);
    close(scene_.unbound);
    close(scene_.listener);
    close(scene_.open_file);
  }

  const ScratchDirectory scratch_{"quorvant-restrictions"};
  Scene scene_;
  int terminal_master_ = -1;
};

TEST_F(RestrictionsTest, TheKernelRefusesWhatARunGivesUpAndAllowsTheRest) {
  struct Case {
    const char* what;
    Step step;
    Attempt attempt;
    int error;              // 0: allowed
    long landlock_version;  // that the refusal needs, or 0
    bool needs_seccomp;
  };
  constexpr Step kBefore = Step::kBeforeExchange;
  constexpr Step kAfter = Step::kAfterExchange;
  const Case cases[] = {
      {"start a program", kBefore, StartProgram, EACCES, 1, false},
      {"create a file", kBefore, CreateFile, EACCES, 1, false},
      {"create a file opened for reading", kBefore, CreateFileOpenedForReading, EACCES, 1, false},
      {"open a file for writing", kBefore, OpenForWriting, EACCES, 1, false},
      {"truncate a file", kBefore, Truncate, EACCES, 3, false},
      {"rename a file", kBefore, Rename, EACCES, 1, false},
      {"remove a file", kBefore, Remove, EACCES, 1, false},
      {"make a directory", kBefore, MakeDirectory, EACCES, 1, false},
      {"read a file", kBefore, ReadFile, 0, 0, false},
      {"list a directory", kBefore, ListDirectory, 0, 0, false},
      {"write to a descriptor open before", kBefore, WriteOpenDescriptor, 0, 0, false},
      {"connect for the exchange", kBefore, Connect, 0, 0, false},
      {"push input into the terminal", kBefore, PushTerminalInput, EPERM, 0, true},
      {"ask the console", kBefore, AskTheConsole, EPERM, 0, true},
      {"read the settings of the terminal open before", kBefore, ReadTerminalSettings, 0, 0, false},
      {"read the settings of a terminal opened after", kBefore, ReadSettingsOfTerminalOpenedAfter,
       EACCES, 5, false},
      {"start a program after the exchange", kAfter, StartProgram, EACCES, 1, false},
      {"create a file after the exchange", kAfter, CreateFile, EACCES, 1, false},
      {"connect after the exchange", kAfter, Connect, EPERM, 0, true},
      {"connect a socket made before", kAfter, ConnectMadeSocket, EPERM, 0, true},
      {"bind a socket made before", kAfter, BindMadeSocket, EPERM, 0, true},
      {"make a datagram socket", kAfter, MakeDatagramSocket, EPERM, 0, true},
      {"push input into the terminal after the exchange", kAfter, PushTerminalInput, EPERM, 0,
       true},
      {"read a file after the exchange", kAfter, ReadFile, 0, 0, false},
      {"list a directory after the exchange", kAfter, ListDirectory, 0, 0, false},
      {"write to a descriptor open before, after the exchange", kAfter, WriteOpenDescriptor, 0, 0,
       false},
  };
  const long landlock_version = std::max(LandlockVersion(), 0L);  // 0: none
  const bool has_seccomp_filters = HasSeccompFilters();
  int judged = 0;
  for (const Case& c : cases) {
    // A kernel without the mechanism allows what it would refuse: the run goes on as before.
    if (c.landlock_version > landlock_version || (c.needs_seccomp && !has_seccomp_filters)) {
      continue;
    }
    EXPECT_EQ(ErrorInChild(scene_, c.step, c.attempt), c.error) << c.what;
    ++judged;
  }
  if (landlock_version < 1 || !has_seccomp_filters) {
    GTEST_SKIP() << "judged " << judged << " attempts: Landlock version " << landlock_version
                 << (has_seccomp_filters ? "" : ", no seccomp filters");
  }
}

// A kernel refuses a ruleset that names a right it does not know: each version is asked only
// for its own.
TEST(LandlockRulesetTest, HandlesTheRightsAndScopesOfEachVersion) {
  // Bits 0-12: executing, writing, reading files (2) and directories (3), which stay, then
  // removing and making each kind of file; 13 REFER, 14 TRUNCATE, 15 IOCTL_DEV. Scopes: bit 0
  // abstract Unix sockets, bit 1 signals.
  const struct {
    long version;
    std::uint64_t fs;
    std::uint64_t scoped;
  } cases[] = {
      {0, 0, 0},      {1, 0x1FF3, 0},   {2, 0x3FF3, 0},
      {3, 0x7FF3, 0}, {4, 0x7FF3, 0},  // its TCP rights: the exchange connects
      {5, 0xFFF3, 0}, {6, 0xFFF3, 0x3}, {11, 0xFFF3, 0x3},
  };
  for (const auto& c : cases) {
    const LandlockRuleset ruleset = LandlockRulesetFor(c.version);
    EXPECT_EQ(ruleset.handled_access_fs, c.fs) << c.version;
    EXPECT_EQ(ruleset.handled_access_net, 0u) << c.version;
    EXPECT_EQ(ruleset.scoped, c.scoped) << c.version;
  }
}

}  // namespace
}  // namespace quorvant
