// GetLatest when memory runs out on its thread: whichever allocation fails first, with every one
// after it, the exchange ends with an error or std::bad_alloc, and the client serves the next
// exchange as before. An exception that left one of libcurl's callbacks would abandon libcurl in
// the middle of a transfer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "quotes/https/trust_store.h"
#include "quotes/quote_client.h"
#include "testing/test_certificates.h"
#include "testing/tls_test_server.h"

namespace {

// How many allocations of this thread succeed before all fail; negative: no limit. The test
// server's thread allocates as usual.
thread_local long allocations_left = -1;

}  // namespace

void* operator new(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

namespace quorvant {
namespace {

TEST(OutOfMemoryTest, LeavesTheClientWhole) {
  const TestCertificates certificates = MakeTestCertificates();
  ScriptedResponse answer;
  answer.body = R"({"code":0,"data":[{"currencyCHName":"美元","currencyENName":"USD"}]})";
  const TlsTestServer server(certificates.server_pem, certificates.server_key_pem, {answer});
  const std::string roots = EmbeddableRoots(certificates.ca_pem);
  QuoteClient client({"127.0.0.1:" + std::to_string(server.port()), "www.bank.test", roots});
  for (long succeeding = 0;; ++succeeding) {
    allocations_left = succeeding;
    try {
      GetLatest(client, *std::pmr::new_delete_resource());
    } catch (const std::bad_alloc&) {
    }
    const bool failed = allocations_left == 0;
    allocations_left = -1;
    const LatestQuotes next = GetLatest(client, *std::pmr::new_delete_resource());
    ASSERT_EQ(next.error, std::nullopt) << "after " << succeeding << " allocations";
    ASSERT_EQ(next.data.size(), 1u);
    if (!failed) break;  // the exchange needed no more
  }
}

}  // namespace
}  // namespace quorvant
