// The client when libcurl, OpenSSL, zlib or its own callbacks cannot allocate: the exchange ends
// as running out of memory, never as something else, and never with a request other than the one
// asked for. The calls fail on demand here, on the client's thread only, and only the C library's
// realloc says ENOMEM: the client must not need it to tell.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <zlib.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "quotes/https/https_client.h"
#include "quotes/https/test_body_cap.h"
#include "testing/scripted_server_test.h"

// The C library's own malloc and realloc, which the ones below pass on to.
extern "C" void* __libc_malloc(std::size_t size);                // NOLINT(bugprone-*)
extern "C" void* __libc_realloc(void* block, std::size_t size);  // NOLINT(bugprone-*)

namespace {

enum class Failing {
  kNothing,
  kThirdHeadLine,
  kLargeRealloc,
  kNameCopy,
  kInflaterStart,
  kTlsRead,
  kTlsStep,
  kTlsStepQueued
};
thread_local Failing failing = Failing::kNothing;
thread_local int head_lines_appended = 0;

// libcurl's head buffer grows by doubling: a head line of 60,000 bytes takes 64 KiB, of which no
// other buffer on the client's thread needs as much.
constexpr std::size_t kLargeRealloc = std::size_t{40} << 10;
// The header callback copies a head line's name to compare it: the name below, of 5,007 bytes,
// takes a block of 5,008 in libstdc++ and in libc++ (which rounds to 16), a size that libcurl's
// own blocks for the line do not have.
constexpr std::size_t kHeadLineName = 5007;

// Queues an error of OpenSSL's TLS library with reason.
void QueueTlsError(int reason) {
#ifdef ERR_raise  // OpenSSL 3.0's; LibreSSL has only the older call
  ERR_raise(ERR_LIB_SSL, reason);
#else
  ERR_put_error(ERR_LIB_SSL, 0, reason, __FILE__, __LINE__);
#endif
}

}  // namespace

// A read that could not allocate, as OpenSSL tells it. kTlsRead: its record could not be made; the
// failure is queued, with neither an alert nor a word to the info callback. kTlsStep and
// kTlsStepQueued: a step of the handshake that the read goes on with (a session ticket, say) could
// not allocate, and OpenSSL tells the info callback that the step ended, in words of another error,
// with errno still ENOMEM or with the failure queued after that error. errno has moved on by the
// time the read returns.
extern "C" int SSL_read(SSL* ssl, void* buf, int num) {
  static auto* const real =
      reinterpret_cast<int (*)(SSL*, void*, int)>(dlsym(RTLD_NEXT, "SSL_read"));
  const Failing failure = failing;
  if (failure != Failing::kTlsRead && failure != Failing::kTlsStep &&
      failure != Failing::kTlsStepQueued) {
    return real(ssl, buf, num);
  }
  // Only once: the connection's close reads on as usual.
  failing = Failing::kNothing;
  if (failure == Failing::kTlsRead) {
    QueueTlsError(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  QueueTlsError(ERR_R_INTERNAL_ERROR);
  if (failure == Failing::kTlsStep) errno = ENOMEM;
  if (failure == Failing::kTlsStepQueued) QueueTlsError(ERR_R_MALLOC_FAILURE);
  if (auto* const tell = SSL_CTX_get_info_callback(SSL_get_SSL_CTX(ssl))) {
    tell(ssl, SSL_CB_CONNECT_EXIT, -1);
  }
  errno = EAGAIN;
  return -1;
}

// zlib says Z_MEM_ERROR when it cannot allocate its state, whatever errno is.
extern "C" int inflateInit2_(z_streamp stream, int window_bits, const char* version, int size) {
  static auto* const real = reinterpret_cast<int (*)(z_streamp, int, const char*, int)>(
      dlsym(RTLD_NEXT, "inflateInit2_"));
  if (failing == Failing::kInflaterStart) return Z_MEM_ERROR;
  return real(stream, window_bits, version, size);
}

extern "C" curl_slist* curl_slist_append(curl_slist* list, const char* data) {
  static auto* const real = reinterpret_cast<curl_slist* (*)(curl_slist*, const char*)>(
      dlsym(RTLD_NEXT, "curl_slist_append"));
  if (failing == Failing::kThirdHeadLine && ++head_lines_appended == 3) return nullptr;
  return real(list, data);
}

// Fails without a word in errno, as an allocator of another kind would.
extern "C" void* malloc(std::size_t size) {
  if (failing == Failing::kNameCopy && size == kHeadLineName + 1) return nullptr;
  return __libc_malloc(size);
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

// libcurl takes the earliest error off OpenSSL's queue and says "SSL_read: ... malloc failure" or
// "SSL_read: ... internal error".
TEST_F(LibcurlAllocationFailureTest, AReadThatCannotAllocateRunsOutOfMemory) {
  for (const Failing failure : {Failing::kTlsRead, Failing::kTlsStep, Failing::kTlsStepQueued}) {
    Serve({Answer(200, R"({"code":0})")});
    EXPECT_TRUE(RanOutOfMemory(failure)) << static_cast<int>(failure);
  }
}

// What the callbacks cannot allocate stops the transfer, which libcurl then words as a failure to
// write ("Failed writing header", "Failure writing output to destination").
TEST_F(LibcurlAllocationFailureTest, ACallbackThatCannotAllocateRunsOutOfMemory) {
  ScriptedResponse long_name = Answer(200, R"({"code":0})");
  long_name.header_lines = {std::string(kHeadLineName, 'x') + ": b"};
  ScriptedResponse gzip = Answer(200, R"({"code":0})");
  gzip.gzip = true;
  const struct {
    ScriptedResponse answer;
    Failing failing;
  } cases[] = {{long_name, Failing::kNameCopy}, {gzip, Failing::kInflaterStart}};
  for (const auto& c : cases) {
    Serve({c.answer});
    EXPECT_TRUE(RanOutOfMemory(c.failing)) << static_cast<int>(c.failing);
  }
}

}  // namespace
}  // namespace quorvant
