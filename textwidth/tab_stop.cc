#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "text/char_data.h"
#include "text/string_util.h"
#include "textwidth/text_width.h"

namespace quorvant {
namespace {

constexpr int kDefaultTabStopWidth = 8;
constexpr long long kMaxTabStopWidth = 32;
constexpr std::size_t kMaxEditorConfigLine = std::size_t{64} << 10;

// Source files of the languages whose projects indent by 4 columns.
constexpr std::string_view kSourceSuffixes[] = {".java", ".js", ".py", ".rs", ".ts", ".go"};
constexpr std::string_view kProjectFiles[] = {
    "Cargo.toml",        "Pipfile",      "build.gradle",   "build.gradle.kts", "composer.json",
    "package-lock.json", "package.json", "pnpm-lock.yaml", "pom.xml",          "pyproject.toml",
    "requirements.txt",  "setup.py",     "yarn.lock",      "go.mod",           "go.sum",
};

// A usable tab stop width from text: a positive decimal integer with an optional sign, the whole
// text, capped however many digits it has; nothing when it is not one.
std::optional<int> TabStopWidthFrom(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  // Beyond a long long: the sign tells which end.
  if (error == std::errc::result_out_of_range) {
    if (text.starts_with('-')) return std::nullopt;
    return static_cast<int>(kMaxTabStopWidth);
  }
  if (error != std::errc() || value < 1) return std::nullopt;
  return static_cast<int>(std::min(value, kMaxTabStopWidth));
}

std::optional<int> FromEnvironment(const Environment& env) {
  for (std::string_view name : {"TABWIDTH", "TS", "VIM_TABSTOP"}) {
    if (const std::optional<int> width = TabStopWidthFrom(ValueOf(env, name))) return width;
  }
  return std::nullopt;
}

std::string_view TrimWhiteSpace(std::string_view text) {
  return TrimCodePoints(text, IsWhiteSpace);
}

bool HasSourceSuffix(std::string_view name) {
  for (std::string_view suffix : kSourceSuffixes) {
    if (name.ends_with(suffix)) return true;
  }
  return false;
}

bool SectionApplies(std::string_view name) {
  if (name == "*") return true;
  for (std::string_view suffix : kSourceSuffixes) {
    if (Contains(name, suffix)) return true;
  }
  return false;
}

// What one line of an .editorconfig file says: a width from a tab_width or indent_size in a
// section that applies. A section header sets in_applying_section for the lines after it.
std::optional<int> FromEditorConfigLine(std::string_view raw_line, bool& in_applying_section) {
  const std::string_view line = TrimWhiteSpace(raw_line);
  if (line.empty() || line.starts_with('#') || line.starts_with(';')) return std::nullopt;
  if (line.size() >= 2 && line.starts_with('[') && line.ends_with(']')) {
    in_applying_section = SectionApplies(line.substr(1, line.size() - 2));
    return std::nullopt;
  }
  const std::size_t equals = line.find('=');
  if (!in_applying_section || equals == std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimWhiteSpace(line.substr(0, equals));
  if (key != "tab_width" && key != "indent_size") return std::nullopt;
  return TabStopWidthFrom(TrimWhiteSpace(line.substr(equals + 1)));
}

// The first width that a line of the file open at fd gives. A line longer than
// kMaxEditorConfigLine ends the reading before more of it is held in memory.
std::optional<int> FromEditorConfigLines(int fd) {
  bool in_applying_section = false;
  std::string pending;  // read, but not yet ended by a line feed
  char chunk[8192];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t begin = 0;
    for (std::size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
      if (end - begin > kMaxEditorConfigLine) return std::nullopt;
      const std::string_view line = std::string_view(pending).substr(begin, end - begin);
      if (const std::optional<int> width = FromEditorConfigLine(line, in_applying_section)) {
        return width;
      }
    }
    pending.erase(0, begin);
    if (pending.size() > kMaxEditorConfigLine) return std::nullopt;
  }
  return FromEditorConfigLine(pending, in_applying_section);  // the last line may lack its feed
}

// The first tab_width or indent_size in a section that applies. Only a regular file is read:
// a FIFO would keep the run waiting for a writer (hence opening without blocking), a device such
// as /dev/urandom never ends, and like a directory they pass on as an unreadable file would.
std::optional<int> FromEditorConfigFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return FromEditorConfigLines(fd);
}

// The .editorconfig files from cwd upward, the root's excluded.
std::optional<int> FromEditorConfig(const std::filesystem::path& cwd) {
  for (std::filesystem::path dir = cwd; !dir.empty() && dir != "/" && dir != ".";) {
    if (const std::optional<int> width = FromEditorConfigFile(dir / ".editorconfig")) return width;
    std::filesystem::path parent = dir.parent_path();
    if (parent == dir) break;
    dir = std::move(parent);
  }
  return std::nullopt;
}

bool IsProjectDirectory(const std::filesystem::path& cwd) {
  std::error_code error;
  for (std::filesystem::directory_iterator entries(cwd, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    for (std::string_view project_file : kProjectFiles) {
      if (name == project_file) return true;
    }
    if (HasSourceSuffix(name)) return true;
  }
  // A directory that cannot be read holds nothing that counts; one read short of memory may.
  if (error == std::errc::not_enough_memory) throw std::bad_alloc();
  return false;
}

std::optional<int> FromTerminal(const Environment& env) {
  const std::string term = AsciiLowercase(ValueOf(env, "TERM"));
  if (Contains(term, "vt52")) return 2;
  for (std::string_view name : {"xterm", "screen", "tmux", "linux", "ansi", "rxvt"}) {
    if (Contains(term, name)) return 8;
  }
  return std::nullopt;
}

}  // namespace

int DetectTabStopWidth(const Environment& env, const std::filesystem::path& cwd) {
  if (const std::optional<int> width = FromEnvironment(env)) return *width;
  if (const std::optional<int> width = FromEditorConfig(cwd)) return *width;
  if (IsProjectDirectory(cwd)) return 4;
  return FromTerminal(env).value_or(kDefaultTabStopWidth);
}

}  // namespace quorvant
