#include "testing/tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvant {
namespace {

constexpr int kPollMilliseconds = 100;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what + " failed");
}

// Records the protocols that the client offers and picks HTTP/1.1 when it is among them.
int SelectProtocol(SSL*, const unsigned char** selected, unsigned char* selected_length,
                   const unsigned char* offer, unsigned int offer_length, void* record) {
  auto& offered = *static_cast<std::string*>(record);
  offered.clear();
  for (unsigned int pos = 0; pos < offer_length; pos += 1 + offer[pos]) {
    if (!offered.empty()) offered += ',';
    offered.append(reinterpret_cast<const char*>(offer + pos + 1), offer[pos]);
  }
  static const unsigned char kHttp11[] = "\x08http/1.1";
  unsigned char* out = nullptr;
  if (SSL_select_next_proto(&out, selected_length, kHttp11, sizeof kHttp11 - 1, offer,
                            offer_length) != OPENSSL_NPN_NEGOTIATED) {
    return SSL_TLSEXT_ERR_NOACK;
  }
  *selected = out;
  return SSL_TLSEXT_ERR_OK;
}

// Reads a ClientHello's fields in turn; every read fails once one ran past the end.
class HelloReader {
 public:
  explicit HelloReader(std::string_view bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  std::string_view Take(std::size_t count) {
    ok_ = ok_ && count <= rest_.size();
    if (!ok_) return {};
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }
  std::size_t Number(std::size_t bytes) {
    std::size_t number = 0;
    for (const char byte : Take(bytes)) number = number << 8 | static_cast<unsigned char>(byte);
    return number;
  }
  std::string_view Vector(std::size_t length_bytes) { return Take(Number(length_bytes)); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

std::vector<int> OfferedVersions(std::string_view record) {
  HelloReader reader(record);
  if (reader.Number(1) != 0x16) return {};  // a handshake record
  reader.Take(2);
  HelloReader message(reader.Vector(2));
  if (message.Number(1) != 1) return {};  // ClientHello
  HelloReader hello(message.Vector(3));
  const int legacy_version = static_cast<int>(hello.Number(2));
  hello.Take(32);   // random
  hello.Vector(1);  // session id
  hello.Vector(2);  // cipher suites
  hello.Vector(1);  // compression methods
  HelloReader extensions(hello.Vector(2));
  while (hello.ok() && extensions.ok()) {
    const std::size_t type = extensions.Number(2);
    HelloReader data(extensions.Vector(2));
    if (!extensions.ok() || type != 43) continue;  // 43: supported_versions
    HelloReader versions(data.Vector(1));
    std::vector<int> offered;
    for (;;) {
      const int version = static_cast<int>(versions.Number(2));
      if (!versions.ok()) return offered;
      offered.push_back(version);
    }
  }
  return hello.ok() ? std::vector<int>{legacy_version} : std::vector<int>{};
}

// The first TLS record waiting on fd, left there for the handshake to read.
std::string PeekRecord(int fd) {
  std::string record(5 + (1 << 14), '\0');
  for (int attempt = 0; attempt < 10; ++attempt) {
    const ssize_t got = recv(fd, record.data(), record.size(), MSG_PEEK);
    if (got >= 5) {
      const std::size_t whole =
          5 + (static_cast<unsigned char>(record[3]) << 8 | static_cast<unsigned char>(record[4]));
      if (static_cast<std::size_t>(got) >= whole) return record.substr(0, whole);
    } else if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
      break;
    }
    pollfd more{fd, POLLIN, 0};
    poll(&more, 1, kPollMilliseconds / 10);
  }
  return {};
}

std::size_t ContentLength(std::string_view head) {
  for (std::size_t pos = head.find("\r\n"); pos != std::string_view::npos;
       pos = head.find("\r\n", pos + 2)) {
    const std::string_view line = head.substr(pos + 2, head.find("\r\n", pos + 2) - pos - 2);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-length") return std::stoul(std::string(line.substr(colon + 1)));
  }
  return 0;
}

// A socket listening on 127.0.0.1 at port, or at an ephemeral one when port is 0; port is then
// set to the one taken.
int ListenOnLoopback(int& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Named with the port: a fixed one may be held by an unrelated program.
    throw std::runtime_error("test server: cannot listen on 127.0.0.1:" + std::to_string(port) +
                             ": " + std::strerror(errno));
  }
  port = ntohs(address.sin_port);
  return listener;
}

}  // namespace

// data is deflated once and ends on a full flush, which leaves the coder byte-aligned and without
// history: the copies of its output can follow each other, and an empty final block closes them.
std::string Gzip(std::string_view data, std::size_t copies) {
  z_stream stream{};
  Check(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) ==
            Z_OK,
        "deflateInit2");
  // deflateBound counts the end of a stream; a full flush may add an empty stored block instead.
  std::string copy(deflateBound(&stream, data.size()) + 8, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(copy.data());
  stream.avail_out = static_cast<uInt>(copy.size());
  const bool deflated =
      deflate(&stream, Z_FULL_FLUSH) == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
  copy.resize(stream.total_out);
  deflateEnd(&stream);
  Check(deflated, "deflate");

  std::string out("\x1f\x8b\x08\0\0\0\0\0\x02\xff", 10);  // gzip, deflate, no name, no time
  out.reserve(out.size() + copy.size() * copies + 10);
  const uLong copy_crc = crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
  uLong crc = crc32_z(0, nullptr, 0);
  for (std::size_t i = 0; i < copies; ++i) {
    out += copy;
    crc = crc32_combine(crc, copy_crc, static_cast<z_off_t>(data.size()));
  }
  out.append("\x03\0", 2);  // the final block: empty, with fixed codes
  const std::uint64_t size = data.size() * copies;
  for (const std::uint64_t word : {std::uint64_t{crc}, size}) {  // the size modulo 2^32
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(word >> shift & 0xFF);
  }
  return out;
}

struct TlsTestServer::Connection {
  int fd;
  SSL* ssl;
  bool close_notify = true;  // end with TLS's close_notify, not by closing the socket alone
};

TlsTestServer::TlsTestServer(const std::string& certificate_pem, const std::string& key_pem,
                             std::vector<ScriptedResponse> script, int port, int max_tls_version)
    : ssl_ctx_(SSL_CTX_new(TLS_server_method())), port_(port), script_(std::move(script)) {
  Check(!script_.empty(), "an empty script");
  for (const ScriptedResponse& response : script_) {
    // Either would keep the server writing nothing for ever.
    Check(!response.endless_body || !response.body.empty(), "an endless empty body");
    Check(!response.trickle || response.body_pause_at.value_or(0) > 0, "a trickle of no bytes");
  }
  SSL_CTX* ctx = static_cast<SSL_CTX*>(ssl_ctx_);
  const bool old_tls = max_tls_version != 0 && max_tls_version < TLS1_2_VERSION;
  Check(SSL_CTX_set_min_proto_version(ctx, old_tls ? max_tls_version : TLS1_2_VERSION) == 1 &&
            SSL_CTX_set_max_proto_version(ctx, max_tls_version) == 1,  // 0: the newest there is
        "setting the TLS versions");
  // OpenSSL 3 speaks TLS 1.0 and 1.1, and uses their ciphers, only at security level 0.
  if (old_tls) Check(SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0") == 1, "allowing old TLS");
  BIO* certificate_input = BIO_new_mem_buf(certificate_pem.data(), -1);
  X509* certificate = PEM_read_bio_X509(certificate_input, nullptr, nullptr, nullptr);
  BIO* key_input = BIO_new_mem_buf(key_pem.data(), -1);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_input, nullptr, nullptr, nullptr);
  BIO_free(key_input);
  Check(certificate && key && SSL_CTX_use_certificate(ctx, certificate) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1,
        "loading the certificate and key");
  X509_free(certificate);
  EVP_PKEY_free(key);
  // The certificates after the first go with it in the handshake; the context owns them.
  ERR_set_mark();  // reading past the last leaves an error
  while (X509* issuer = PEM_read_bio_X509(certificate_input, nullptr, nullptr, nullptr)) {
    Check(SSL_CTX_add_extra_chain_cert(ctx, issuer) == 1, "adding a chain certificate");
  }
  ERR_pop_to_mark();
  BIO_free(certificate_input);

  listener_ = ListenOnLoopback(port_);
  thread_ = std::thread(&TlsTestServer::Run, this);
}

TlsTestServer::~TlsTestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_signal_.notify_all();
  thread_.join();
  close(listener_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

std::vector<CapturedRequest> TlsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::vector<int>> TlsTestServer::offered_tls_versions() const {
  std::lock_guard lock(mutex_);
  return offered_tls_versions_;
}

bool TlsTestServer::Wait(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !stop_signal_.wait_for(lock, delay, [&] { return stopping_; });
}

void TlsTestServer::Run() {
  // A client that hangs up makes writes fail with EPIPE instead of ending the process.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  while (Wait(std::chrono::milliseconds(0))) {
    pollfd listening{listener_, POLLIN, 0};
    if (poll(&listening, 1, kPollMilliseconds) != 1) continue;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Short socket timeouts turn every blocking call into a retry that checks for the stop.
    const timeval timeout{0, kPollMilliseconds * 1000L};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Each write goes out at once, as a server's would: held back for the client's delayed
    // acknowledgement, the records after OpenSSL 3's handshake cost every exchange 40 ms.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
      std::vector<int> offered = OfferedVersions(PeekRecord(fd));
      std::lock_guard lock(mutex_);
      offered_tls_versions_.push_back(std::move(offered));
    }
    Connection connection{fd, SSL_new(static_cast<SSL_CTX*>(ssl_ctx_))};
    SSL_set_fd(connection.ssl, fd);
    Serve(connection);
    if (connection.close_notify) SSL_shutdown(connection.ssl);
    SSL_free(connection.ssl);
    close(fd);
    ERR_clear_error();
  }
}

void TlsTestServer::Serve(Connection& connection) {
  std::string alpn_offer;
  SSL_CTX_set_alpn_select_cb(static_cast<SSL_CTX*>(ssl_ctx_), SelectProtocol, &alpn_offer);
  for (;;) {
    const int result = SSL_accept(connection.ssl);
    if (result == 1) break;
    const int error = SSL_get_error(connection.ssl, result);
    if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
        !Wait(std::chrono::milliseconds(0))) {
      return;
    }
  }
  const char* server_name = SSL_get_servername(connection.ssl, TLSEXT_NAMETYPE_host_name);
  for (;;) {
    std::string request;
    if (!ReadRequest(connection, request)) return;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back({request, alpn_offer, server_name ? server_name : ""});
    }
    const ScriptedResponse& response = ResponseTo(request);
    connection.close_notify = response.close_notify;
    if (!Respond(connection, response) || response.close_delimited || !response.close_notify) {
      return;
    }
  }
}

const ScriptedResponse& TlsTestServer::ResponseTo(std::string_view request) {
  if (script_.front().request_head.empty()) {
    return script_[std::min(answered_++, script_.size() - 1)];
  }
  const std::string_view head = request.substr(0, request.find("\r\n\r\n") + 4);
  for (const ScriptedResponse& response : script_) {
    if (response.request_head == head) return response;
  }
  static const ScriptedResponse other_head = Answer(200, std::string(kOtherHeadAnswer));
  return other_head;
}

// Reads one request, head and body. Gives up when the client hangs up, when the server stops, or
// when a new connection waits while this one is idle between requests.
bool TlsTestServer::ReadRequest(Connection& connection, std::string& request) {
  std::size_t head_end = std::string::npos;
  while (head_end == std::string::npos ||
         request.size() < head_end + 4 + ContentLength(request.substr(0, head_end + 2))) {
    if (!Wait(std::chrono::milliseconds(0))) return false;
    if (SSL_pending(connection.ssl) == 0) {
      pollfd waiting[] = {{connection.fd, POLLIN, 0}, {listener_, POLLIN, 0}};
      if (poll(waiting, 2, kPollMilliseconds) <= 0) continue;
      if (!(waiting[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        if (request.empty()) return false;  // the client moved to a new connection
        continue;
      }
    }
    char buffer[4096];
    const int got = SSL_read(connection.ssl, buffer, sizeof buffer);
    if (got <= 0) {
      const int error = SSL_get_error(connection.ssl, got);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
      return false;
    }
    request.append(buffer, static_cast<std::size_t>(got));
    head_end = request.find("\r\n\r\n");
  }
  return true;
}

bool TlsTestServer::Respond(Connection& connection, const ScriptedResponse& response) {
  if (!Wait(response.head_delay)) return false;
  // The body is sent from where it is kept: an answer of tens of MiB is not copied for sending,
  // so that what a run in the same process adds to its memory is the run's own.
  const std::string gzipped = response.gzip ? Gzip(response.body) : std::string();
  const std::string_view body = response.gzip ? gzipped : response.body;
  std::string head = response.informational_head + "HTTP/1.1 " + std::to_string(response.status) +
                     " " + response.reason + "\r\n";
  if (response.trailer_lines > 0) {
    head += "Transfer-Encoding: chunked\r\n";
  } else if (!response.endless_body && !response.close_delimited) {
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  if (response.gzip) head += "Content-Encoding: gzip\r\n";
  for (const std::string& line : response.header_lines) head += line + "\r\n";
  head += "\r\n";
  if (response.trailer_lines > 0) return RespondChunked(connection, response, head, body);
  if (response.endless_body) {
    const auto end = std::chrono::steady_clock::now() + kEndlessBodyLimit;
    if (!Write(connection, head)) return false;
    while (std::chrono::steady_clock::now() < end && Write(connection, body)) {
    }
    return false;  // only the end of the connection ends such a body
  }
  const std::size_t first = std::min(response.body_pause_at.value_or(body.size()), body.size());
  if (!Write(connection, head) || !Write(connection, body.substr(0, first))) return false;
  if (!response.body_pause_at) return true;
  if (response.cut_body) return false;
  std::size_t sent = first;
  do {
    const std::size_t next =
        response.trickle ? std::min(sent + *response.body_pause_at, body.size()) : body.size();
    if (!Wait(response.body_pause) || !Write(connection, body.substr(sent, next - sent))) {
      return false;
    }
    sent = next;
  } while (sent < body.size());
  return true;
}

bool TlsTestServer::RespondChunked(Connection& connection, const ScriptedResponse& response,
                                   const std::string& head, std::string_view body) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", body.size());
  if (!Write(connection, head + size) || !Write(connection, body) ||
      !Write(connection, "\r\n0\r\n")) {
    return false;
  }
  // A few thousand lines at a time: millions of them are never held at once.
  constexpr std::size_t kBatch = 4096;
  std::string lines;
  for (std::size_t i = 0; i < kBatch; ++i) lines += response.trailer_line + "\r\n";
  for (std::size_t sent = 0; sent < response.trailer_lines; sent += kBatch) {
    const std::size_t batch = std::min(kBatch, response.trailer_lines - sent);
    if (!Write(connection, std::string_view(lines).substr(0, batch * (lines.size() / kBatch)))) {
      return false;
    }
  }
  return Write(connection, "\r\n");
}

bool TlsTestServer::Write(Connection& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!Wait(std::chrono::milliseconds(0))) return false;
    const int sent = SSL_write(connection.ssl, bytes.data(), static_cast<int>(bytes.size()));
    if (sent <= 0) {
      const int error = SSL_get_error(connection.ssl, sent);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

PlainListener::PlainListener() { listener_ = ListenOnLoopback(port_); }

PlainListener::~PlainListener() { close(listener_); }

bool PlainListener::connected() const {
  // A connection waits in the queue of a socket that accepts none.
  pollfd waiting{listener_, POLLIN, 0};
  return poll(&waiting, 1, 0) == 1;
}

ScriptedResponse Answer(int status, std::string body) {
  ScriptedResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ScriptedResponse Redirect(int status, std::string location) {
  ScriptedResponse response;
  response.status = status;
  response.header_lines = {"Location: " + std::move(location)};
  return response;
}

}  // namespace quorvant
