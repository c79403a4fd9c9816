#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_directory.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

namespace fs = std::filesystem;

struct File {
  std::string path;  // relative to the scratch directory
  std::string content;
};

// Runs in a fresh scratch directory and passes relative working directories, so the search for
// .editorconfig files ends inside the scratch directory, whatever lies above it.
class TabStopTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_cwd_ = fs::current_path();
    fs::current_path(scratch_.path());
  }
  void TearDown() override { fs::current_path(previous_cwd_); }

  int Detect(const Environment& env, const std::vector<File>& files, const fs::path& cwd) {
    fs::create_directories(cwd);
    for (const File& file : files) {
      fs::create_directories(fs::path(file.path).parent_path());
      std::ofstream(file.path) << file.content;
    }
    return DetectTabStopWidth(env, cwd);
  }

  ScratchDirectory scratch_{"tab_stop_test"};
  fs::path previous_cwd_;
};

TEST_F(TabStopTest, EnvironmentVariablesInOrder) {
  struct Case {
    Environment env;
    int width;
  };
  const Case cases[] = {
      {{}, 8},
      {{{"TABWIDTH", "4"}, {"TS", "3"}}, 4},
      {{{"TABWIDTH", "100"}}, 32},
      {{{"TABWIDTH", "0"}, {"TS", "3"}}, 3},
      {{{"TABWIDTH", "abc"}, {"TS", "-2"}, {"VIM_TABSTOP", "+6"}}, 6},
      {{{"TABWIDTH", ""}, {"TS", " 3"}, {"VIM_TABSTOP", "3x"}}, 8},
      // However many digits: past 32 is 32, below 1 is no width.
      {{{"TABWIDTH", "99999999999999999999999"}}, 32},
      {{{"TABWIDTH", "-99999999999999999999999"}, {"TS", "+99999999999999999999999"}}, 32},
      {{{"VIM_TABSTOP", "000000000000000000000000000000000000003"}}, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(Detect(c.env, {}, "work"), c.width);
}

TEST_F(TabStopTest, EditorConfig) {
  struct Case {
    std::string content;
    int width;
  };
  const Case cases[] = {
      {"[*]\nindent_size = 2\ntab_width = 4\n", 2},  // the first in the file wins
      {"[*]\ntab_width = 5", 5},                     // the last line needs no line feed
      {"[*]\ntab_width = 99999999999999999999999\n", 32},
      {"[*]\ntab_width = 4 # four\ntab_width=3\n", 3},
      {"[*]\nindent_size = tab\nindent_size = 0\nindent_size = 1.5\n", 8},
      {"[*]\nTab_Width = 3\n", 8},  // keys are case-sensitive
      {"tab_width = 3\n[*]\n", 8},  // before the first section
      {"[*.md]\ntab_width = 3\n", 8},
      {"[*.json]\ntab_width = 3\n", 3},
      {"[{*.go,Makefile}]\ntab_width = 3\n", 3},
      {"[*.md]\ntab_width = 5\n[*]\ntab_width = 3\n", 3},
      {"  # comment\n; comment\n\n  [*]  \n\ttab_width\t=\t64\r\n", 32},
      {std::string(std::size_t{64} << 10, '#') + "\n[*]\ntab_width = 3\n",
       3},  // 64 KiB is not too long
      {std::string(64 * 1024 + 1, '#') + "\n[*]\ntab_width = 3\n", 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Detect({}, {{"work/.editorconfig", c.content}}, "work"), c.width) << c.content;
  }
}

TEST_F(TabStopTest, EditorConfigSearchGoesUpward) {
  EXPECT_EQ(Detect({},
                   {{"a/.editorconfig", "[*]\ntab_width = 3\n"},
                    {"a/b/.editorconfig", "[*.md]\ntab_width = 5\n"}},
                   "a/b/c"),
            3);
  EXPECT_EQ(Detect({}, {{"a/b/.editorconfig", "[*]\ntab_width = 2\n"}}, "a/b/c"), 2);
  // A directory that does not exist passes on silently.
  EXPECT_EQ(DetectTabStopWidth({}, "missing"), 8);
  EXPECT_EQ(DetectTabStopWidth({}, ""), 8);
}

// The width detected in cwd by a child process, or -1 when the child had not finished after two
// seconds: a detection that waits or reads for ever must not hold up the tests.
int DetectInTime(const fs::path& cwd) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(2);
    _exit(DetectTabStopWidth({}, cwd));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(TabStopTest, EditorConfigThatIsNoRegularFileIsPassedOver) {
  fs::create_directory("a");
  std::ofstream("a/.editorconfig") << "[*]\ntab_width = 3\n";
  struct Case {
    std::string dir;
    void (*make)(const fs::path& editor_config);
  };
  const Case cases[] = {
      {"a/fifo", [](const fs::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"a/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); }},
      {"a/urandom", [](const fs::path& path) { fs::create_symlink("/dev/urandom", path); }},
      {"a/directory", [](const fs::path& path) { fs::create_directory(path); }},
  };
  for (const Case& c : cases) {
    fs::create_directory(c.dir);
    c.make(fs::path(c.dir) / ".editorconfig");
    EXPECT_EQ(DetectInTime(c.dir), 3) << c.dir;  // the parent's file decides
  }
}

TEST_F(TabStopTest, SearchStopsAtDot) {
  std::ofstream(".editorconfig") << "[*]\ntab_width = 3\n";
  EXPECT_EQ(DetectTabStopWidth({}, "."), 8);
  EXPECT_EQ(DetectTabStopWidth({}, "sub"), 8);  // the parent of "sub" is "", which ends it
}

TEST_F(TabStopTest, ProjectFilesGiveFour) {
  struct Case {
    std::string file;
    int width;
  };
  const Case cases[] = {
      {"Cargo.toml", 4}, {"package.json", 4}, {"go.mod", 4},   {"go.sum", 4},
      {"main.go", 4},    {"Main.java", 4},    {"tool.py", 4},  {"index.ts", 4},
      {"README.md", 8},  {"Gemfile", 8},      {"main.goo", 8},
  };
  for (const Case& c : cases) {
    fs::remove_all("p");
    EXPECT_EQ(Detect({}, {{"p/" + c.file, ""}}, "p"), c.width) << c.file;
  }
}

TEST_F(TabStopTest, RulesInOrder) {
  const std::vector<File> project = {{"p/.editorconfig", "[*]\ntab_width = 3\n"}, {"p/go.mod", ""}};
  EXPECT_EQ(Detect({{"TS", "5"}, {"TERM", "vt52"}}, project, "p"), 5);
  EXPECT_EQ(Detect({{"TERM", "vt52"}}, project, "p"), 3);
  fs::remove("p/.editorconfig");
  EXPECT_EQ(Detect({{"TERM", "vt52"}}, {}, "p"), 4);
  fs::remove("p/go.mod");
  EXPECT_EQ(Detect({{"TERM", "VT52"}}, {}, "p"), 2);
  EXPECT_EQ(Detect({{"TERM", "rxvt-unicode"}}, {}, "p"), 8);
  EXPECT_EQ(Detect({{"TERM", "dumb"}}, {}, "p"), 8);
}

}  // namespace
}  // namespace quorvant
