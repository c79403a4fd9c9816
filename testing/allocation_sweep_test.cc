#include "testing/allocation_sweep.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(SiteOfTest, IsTheInnermostFramePastTheCLibraryAndTheShim) {
  // The shim's handler and glibc's heap check aborting in a free, as backtrace_symbols_fd writes.
  const std::string abort =
      "/b/testing/liballocation_failure_shim.so(+0x1a2b)[0x7f0000001a2b]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(+0x3bfd0)[0x7f000003bfd0]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(abort+0xd3)[0x7f0000026472]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(+0x9af5f)[0x7f000009af5f]\n";
  const struct {
    std::string stack;
    CrashSite site;
  } cases[] = {
      {abort + "/p/lib/libcrypto.so.57(+0x8c1f0)[0x7f100008c1f0]\n"
               "/p/lib/libcrypto.so.57(i2d_ECDSA_SIG+0x2a)[0x7f1000090a2a]\n",
       {"libcrypto.so.57", "+0x8c1f0"}},
      {"/p/lib/libcrypto.so.57(X509_chain_up_ref+0x33)[0x7f1000120033]\n",
       {"libcrypto.so.57", "X509_chain_up_ref"}},
      // The program's own code, then the TLS library that called it.
      {abort + "/b/frontend/quorvant_loopback(+0x1f3a4)[0x55000001f3a4]\n"
               "/p/lib/libssl.so.60(SSL_read+0x10)[0x7f2000001010]\n",
       {"", "+0x1f3a4"}},
      {"/p/lib/libcurl.so.4(curl_easy_perform+0x5e)[0x7f300000105e]\n",
       {"libcurl.so.4", "curl_easy_perform"}},
      {"garbled\n/p/lib/libcrypto.so.57(+0x10)[0x7f1000000010]\n", {"", "??"}},
      {"", {"", "??"}},
  };
  for (const auto& c : cases) {
    const CrashSite site = SiteOf(c.stack);
    EXPECT_EQ(site.library, c.site.library) << c.stack;
    EXPECT_EQ(site.function, c.site.function) << c.stack;
  }
  EXPECT_TRUE(IsTlsLibrary("libcrypto.so.57"));
  EXPECT_TRUE(IsTlsLibrary("libssl.so.3"));
  EXPECT_FALSE(IsTlsLibrary("libcurl.so.4"));
  EXPECT_FALSE(IsTlsLibrary(""));
}

}  // namespace
}  // namespace quorvant
