// LoadTimeZone when the C library cannot allocate the zone: glibc then falls back on UTC without
// a word but ENOMEM. The conversion and tzset leave ENOMEM here on demand, after doing their work.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "frontend/error_line.h"
#include "testing/scoped_environment.h"

namespace {

bool conversion_fails = false;
bool tzset_fails = false;

// With a 64-bit time_t on a 32-bit machine the C library's conversion has a name of its own.
#ifdef __USE_TIME_BITS64
constexpr char kConversion[] = "__localtime64_r";
#else
constexpr char kConversion[] = "localtime_r";
#endif

}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" std::tm* localtime_r(const std::time_t* when, std::tm* fields) {
  static auto* const real =
      reinterpret_cast<std::tm* (*)(const std::time_t*, std::tm*)>(dlsym(RTLD_NEXT, kConversion));
  std::tm* const converted = real(when, fields);
  if (conversion_fails) errno = ENOMEM;
  return converted;
}

extern "C" void tzset() {
  static auto* const real = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "tzset"));
  real();
  if (tzset_fails) errno = ENOMEM;
}

namespace quorvant {
namespace {

TEST(LoadTimeZoneTest, ReadsTheZoneAgainAndRunsOutOfMemoryOnlyWhenThatFailsToo) {
  const struct {
    bool retry_fails;
    bool out_of_memory;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    ScopedEnvironment env;
    env.Set("TZ", "Asia/Shanghai");
    conversion_fails = true;
    tzset_fails = c.retry_fails;
    bool out_of_memory = false;
    try {
      LoadTimeZone();
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    conversion_fails = false;
    tzset_fails = false;
    EXPECT_EQ(out_of_memory, c.out_of_memory) << c.retry_fails;
    // The zone read again is the one TZ named.
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), "Asia/Shanghai");
    const std::time_t epoch = 0;
    std::tm fields{};
    localtime_r(&epoch, &fields);
    EXPECT_EQ(fields.tm_hour, 8);
  }
}

}  // namespace
}  // namespace quorvant
