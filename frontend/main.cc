// The program: hands argv, the environment and the standard streams to the front end, with the
// settings that the build compiled in.
#include <unistd.h>

#include <memory>

#include "frontend/run.h"
#include "quotes/quote_client.h"

extern "C" const char quorvant_root_bundle[];
extern "C" const char quorvant_root_bundle_end[];

int main(int argc, char** argv) {
  using namespace quorvant;
  FileDescriptorStream out(STDOUT_FILENO);
  FileDescriptorStream err(STDERR_FILENO);
  const Invocation invocation{std::vector<std::string>(argv, argv + argc), EnvironmentFrom(environ),
                              out, err};
  const AuthorContacts contacts{QUORVANT_AUTHOR_URL, QUORVANT_AUTHOR_QQ, QUORVANT_AUTHOR_EMAIL};
  const auto make_quote_source = []() -> QuoteSource {
    auto client = std::make_shared<QuoteClient>(
        QuoteClientConfig{QUORVANT_API_HOST, QUORVANT_SITE_HOST,
                          std::string(quorvant_root_bundle, quorvant_root_bundle_end)});
    return [client] { return GetLatest(*client); };
  };
  return RunQuorvant(invocation, contacts, make_quote_source);
}
