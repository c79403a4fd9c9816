// The client when libcurl cannot allocate: the exchange ends as running out of memory, never as
// something else, and never with a request other than the one asked for. libcurl's calls fail on
// demand here, on the client's thread only.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

#include "quotes/https/https_client.h"
#include "quotes/https/test_body_cap.h"
#include "testing/scripted_server_test.h"

// The C library's own realloc, which the one below passes on to.
extern "C" void* __libc_realloc(void* block, std::size_t size);  // NOLINT(bugprone-*)

namespace {

enum class Failing { kNothing, kThirdHeadLine, kLargeRealloc };
thread_local Failing failing = Failing::kNothing;
thread_local int head_lines_appended = 0;

// libcurl's head buffer grows by doubling: a head line of 60,000 bytes takes 64 KiB, of which no
// other buffer on the client's thread needs as much.
constexpr std::size_t kLargeRealloc = std::size_t{40} << 10;

}  // namespace

extern "C" curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  static auto* const real = reinterpret_cast<curl_slist* (*)(curl_slist*, const char*)>(
      dlsym(RTLD_NEXT, "curl_slist_append"));
  if (failing == Failing::kThirdHeadLine && ++head_lines_appended == 3) return nullptr;
  return real(list, data);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): the C library's are reserved
extern "C" void* realloc(void* block, std::size_t size) {
  if (failing == Failing::kLargeRealloc && size > kLargeRealloc) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}

namespace quorvant {
namespace {

class LibcurlAllocationFailureTest : public ScriptedServerTest {
 protected:
  // Posts to the server with failure armed; whether the exchange threw std::bad_alloc.
  bool RanOutOfMemory(Failing failure) {
    const std::string roots = EmbeddableRoots(Certificates().ca_pem);
    HttpsClient client(roots, kTestBodyCap);
    failing = failure;
    head_lines_appended = 0;
    bool out_of_memory = false;
    try {
      const HttpsResponse response = client.PostEmpty("https://" + Authority() + "/",
                                                      {{"User-Agent", "agent"}, {"Accept", "*/*"}});
      ADD_FAILURE() << "the exchange ended with " << response.error.value_or("the body");
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
    failing = Failing::kNothing;
    return out_of_memory;
  }
};

// libcurl leaves the list as it was when it cannot add a line, so that a list built on
// regardless goes out without the lines before.
TEST_F(LibcurlAllocationFailureTest, ALineThatCannotJoinTheHeadSendsNoRequest) {
  Serve({Answer(200, R"({"code":0})")});
  EXPECT_TRUE(RanOutOfMemory(Failing::kThirdHeadLine));
  EXPECT_TRUE(server_->requests().empty());
}

// libcurl says CURLE_OUT_OF_MEMORY both when its head buffer cannot grow and when a head line
// passes its limit: a line well within the limit is no line too long.
TEST_F(LibcurlAllocationFailureTest, AHeadBufferThatCannotGrowRunsOutOfMemory) {
  ScriptedResponse answer = Answer(200, R"({"code":0})");
  answer.header_lines = {"X-Long: " + std::string(60000, 'a')};
  Serve({answer});
  EXPECT_TRUE(RanOutOfMemory(Failing::kLargeRealloc));
}

}  // namespace
}  // namespace quorvant
