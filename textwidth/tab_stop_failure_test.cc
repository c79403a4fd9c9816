// The tab stop when the working directory cannot be learnt or read for want of memory: the width
// is not known, which is not the width of a directory without settings. The C library's calls
// fail on demand here.
// The C library's checked getcwd is an inline wrapper, which the one below would redefine.
#undef _FORTIFY_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "testing/scratch_directory.h"
#include "textwidth/text_width.h"

namespace {

bool failing = false;  // whether the calls below fail as when memory runs out

template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" char* getcwd(char* buffer, std::size_t size) {
  static auto* const real = Real<char*(char*, std::size_t)>("getcwd");
  if (!failing) return real(buffer, size);
  errno = ENOMEM;
  return nullptr;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" DIR* opendir(const char* name) {
  static auto* const real = Real<DIR*(const char*)>("opendir");
  if (!failing) return real(name);
  errno = ENOMEM;
  return nullptr;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" DIR* fdopendir(int fd) {
  static auto* const real = Real<DIR*(int)>("fdopendir");
  if (!failing) return real(fd);
  close(fd);
  errno = ENOMEM;
  return nullptr;
}

namespace quorvant {
namespace {

namespace fs = std::filesystem;

class TabStopFailureTest : public testing::Test {
 protected:
  const ScratchDirectory scratch_dir_{"tab_stop_failure_test"};
  const fs::path& scratch_ = scratch_dir_.path();
};

TEST_F(TabStopFailureTest, AnUnknownWorkingDirectoryRunsOutOfMemory) {
  std::ofstream(scratch_ / ".editorconfig") << "[*]\ntab_width = 3\n";
  const fs::path previous = fs::current_path();
  fs::current_path(scratch_);
  InitTextWidth({});
  failing = true;
  EXPECT_THROW(TabStopWidth(), std::bad_alloc);
  failing = false;
  EXPECT_EQ(TabStopWidth(), 3);  // asked again, it is learnt
  fs::current_path(previous);
}

TEST_F(TabStopFailureTest, AnUnreadDirectoryRunsOutOfMemory) {
  std::ofstream(scratch_ / "go.mod") << "module m\n";
  failing = true;
  EXPECT_THROW(DetectTabStopWidth({}, scratch_), std::bad_alloc);
  failing = false;
  EXPECT_EQ(DetectTabStopWidth({}, scratch_), 4);
}

}  // namespace
}  // namespace quorvant
