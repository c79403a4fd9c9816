#include "testing/allocation_sweep.h"

#include <gtest/gtest.h>

namespace quorvant {
namespace {

TEST(KnownTlsFaultTest, IsKnownByTheTlsLibrarysInnermostFrames) {
  // The shim's handler and glibc's heap check aborting in a free, as backtrace_symbols_fd writes.
  const std::string abort =
      "/b/testing/liballocation_failure_shim.so(+0x1a2b)[0x7f0000001a2b]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(+0x3bfd0)[0x7f000003bfd0]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(abort+0xd3)[0x7f0000026472]\n"
      "/lib/x86_64-linux-gnu/libc.so.6(__libc_free+0x6f)[0x7f000009af5f]\n";
  const std::string verify =
      "/p/lib/libcrypto.so.57(EVP_DigestVerify+0xb3)[0x7f10000909e3]\n"
      "/p/lib/libcrypto.so.57(ASN1_item_verify+0x1e8)[0x7f10000234e8]\n";
  const struct {
    std::string stack;
    bool known;
  } cases[] = {
      {abort + "/p/lib/libcrypto.so.57(+0x87b3c)[0x7f1000087b3c]\n" + verify +
           "/b/frontend/quorvant(+0x258fb)[0x5500000258fb]\n",
       true},
      {"/p/lib/libcrypto.so.57(CRYPTO_add_lock+0x30)[0x7f1000120030]\n"
       "/p/lib/libcrypto.so.57(X509_up_ref+0x19)[0x7f1000120019]\n"
       "/p/lib/libcrypto.so.57(X509_chain_up_ref+0x33)[0x7f1000120033]\n",
       true},
      {"/p/lib/libssl.so.60(+0x38407)[0x7f2000038407]\n"
       "/p/lib/libssl.so.60(SSL_free+0xd8)[0x7f200002cbb8]\n"
       "/p/lib/libssl.so.60(SSL_new+0x2cc)[0x7f200002ca4c]\n"
       "/p/lib/libcurl.so.4(+0x68fe9)[0x7f3000068fe9]\n",
       true},
      {"/lib/x86_64-linux-gnu/libc.so.6(pthread_rwlock_wrlock+0x10)[0x7f0000090010]\n"
       "/lib/libcrypto.so.3(CRYPTO_THREAD_write_lock+0x9)[0x7f10002412a9]\n"
       "/lib/libcrypto.so.3(+0x15b880)[0x7f100015b880]\n"
       "/lib/libcrypto.so.3(CONF_modules_load+0x325)[0x7f100015ac95]\n",
       true},
      // OpenSSL 3.5's, as glibc 2.41 writes them (a space before the address): the lock's
      // assertion from frames without names, and a run held in its own initialisation, the stack
      // taken in the shim's handler.
      {"/b/testing/liballocation_failure_shim.so(+0x1387) [0x7f0000001387]\n"
       "/lib/x86_64-linux-gnu/libc.so.6(abort+0x22) [0x7f00000344ac]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(+0x272850) [0x7f1000272850]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(+0x28aadf) [0x7f100028aadf]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(CONF_modules_load+0x198) [0x7f10001a8b98]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(CONF_modules_load_file_ex+0x203) [0x7f10001a9693]\n",
       true},
      {"/b/testing/liballocation_failure_shim.so(+0x1429) [0x7f0000001429]\n"
       "/lib/x86_64-linux-gnu/libc.so.6(+0x3fd70) [0x7f000003fd70]\n"
       "/lib/x86_64-linux-gnu/libc.so.6(pthread_once+0x19) [0x7f00000937e9]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(CRYPTO_THREAD_run_once+0xd) [0x7f100028a85d]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(OPENSSL_init_crypto+0xb8) [0x7f1000274cb8]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(+0x21cc25) [0x7f100021cc25]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(ERR_new+0xf) [0x7f100021dd8f]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(CRYPTO_malloc+0x85) [0x7f1000275a65]\n"
       "/lib/x86_64-linux-gnu/libc.so.6(+0x97777) [0x7f0000097777]\n",
       true},
      {"/b/testing/liballocation_failure_shim.so(+0x140c) [0x7f000000140c]\n"
       "/lib/x86_64-linux-gnu/libc.so.6(+0x3fd70) [0x7f000003fd70]\n"
       "/lib/x86_64-linux-gnu/libssl.so.3(SSL_set0_wbio+0x8b) [0x7f200005a18b]\n"
       "/lib/x86_64-linux-gnu/libcurl.so.4(+0xa457b) [0x7f30000a457b]\n",
       true},
      // OpenSSL 3.6's endless round of a failed allocation and the error it raises, met where
      // the stack overflowed.
      {"/b/testing/liballocation_failure_shim.so(+0x1411) [0x7f0000001411]\n"
       "/usr/lib/x86_64-linux-gnu/libc.so.6(+0x406b0) [0x7f00000406b0]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(OPENSSL_init_crypto+0xe) [0x7f1000275a3e]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(+0x214ae8) [0x7f1000214ae8]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(ERR_new+0xa) [0x7f1000215cea]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(CRYPTO_malloc+0x85) [0x7f10002769f5]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(CRYPTO_zalloc+0xd) [0x7f1000276b8d]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(+0x287d3b) [0x7f1000287d3b]\n"
       "/usr/lib/x86_64-linux-gnu/libcrypto.so.3(ERR_new+0xa) [0x7f1000215cea]\n",
       true},
      // The same once, but entered from the program's own code: not the fault.
      {"/lib/x86_64-linux-gnu/libc.so.6(pthread_once+0x19) [0x7f00000937e9]\n"
       "/lib/x86_64-linux-gnu/libcrypto.so.3(CRYPTO_THREAD_run_once+0xd) [0x7f100028a85d]\n"
       "/b/frontend/quorvant(+0x35fea) [0x550000035fea]\n",
       false},
      // The same functions, but called in another order: not the fault.
      {"/p/lib/libcrypto.so.57(X509_chain_up_ref+0x33)[0x7f1000120033]\n"
       "/p/lib/libcrypto.so.57(X509_up_ref+0x19)[0x7f1000120019]\n",
       false},
      // The same fault in the handshake's own signature check.
      {abort + "/p/lib/libcrypto.so.57(+0x87b3c)[0x7f1000087b3c]\n"
               "/p/lib/libcrypto.so.57(EVP_DigestVerify+0xb3)[0x7f10000909e3]\n"
               "/p/lib/libssl.so.60(+0x3ade2)[0x7f200003ade2]\n",
       true},
      // A crash in the TLS library elsewhere, as after the program freed what it only borrowed.
      {abort + "/p/lib/libcrypto.so.57(X509_get0_pubkey+0x8)[0x7f1000130008]\n" + verify, false},
      // The program's own code between the crash and the fault's functions.
      {abort + "/b/frontend/quorvant(+0x1f3a4)[0x55000001f3a4]\n" + verify, false},
      {"/p/lib/libcurl.so.4(curl_easy_perform+0x5e)[0x7f300000105e]\n" + verify, false},
      {"garbled\n" + verify, false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(KnownTlsFault(c.stack) != nullptr, c.known) << c.stack;
}

TEST(JudgeTest, TakesALibrarysWordsForAFailedAllocationAsAFault) {
  const ProgramResult clean{0, 0, "the table\n", ""};
  const RunTimes times{"2027/01/03 08:00:00", "2027/01/03 08:00:01"};
  const struct {
    std::string message;
    Ending ending;
  } cases[] = {
      {"out of memory", Ending::kErrorLine},
      {"the connection to the bank failed (Connection refused)", Ending::kErrorLine},
      {"OpenSSL SSL_read: error:0A0C0100:SSL routines::malloc failure, errno 12",
       Ending::kLibraryWords},
      {"error:0300007B:bignum routines::malloc failure", Ending::kLibraryWords},
      {"error:06FFF041:digital envelope routines:CRYPTO_internal:malloc failure",
       Ending::kLibraryWords},
      {"OpenSSL SSL_read: error:0A000126:SSL routines::unexpected eof, errno 12",
       Ending::kLibraryWords},
      {"recv failure: errno 123", Ending::kErrorLine},
      {"Cannot allocate memory", Ending::kLibraryWords},
      {"Out of memory", Ending::kLibraryWords},
  };
  for (const auto& c : cases) {
    const ProgramResult run{1, 0, "",
                            "2027/01/03 08:00:01 获取工商银行牌价错误：" + c.message + "\r\n"};
    EXPECT_EQ(Judge(run, clean, FailureMode::kOnce, times, times), c.ending) << c.message;
  }
}

}  // namespace
}  // namespace quorvant
