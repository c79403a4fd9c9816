#include "testing/tls_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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
#include <stdexcept>
#include <string_view>

namespace quorvant {
namespace {

constexpr int kPollMilliseconds = 100;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what + " failed");
}

std::string Gzip(std::string_view data) {
  z_stream stream{};
  Check(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) ==
            Z_OK,
        "deflateInit2");
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  Check(deflate(&stream, Z_FINISH) == Z_STREAM_END, "deflate");
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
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

}  // namespace

struct TlsTestServer::Connection {
  int fd;
  SSL* ssl;
};

TlsTestServer::TlsTestServer(const std::string& certificate_pem, const std::string& key_pem,
                             std::vector<ScriptedResponse> script, int port)
    : ssl_ctx_(SSL_CTX_new(TLS_server_method())), script_(std::move(script)) {
  Check(!script_.empty(), "an empty script");
  SSL_CTX* ctx = static_cast<SSL_CTX*>(ssl_ctx_);
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  BIO* certificate_input = BIO_new_mem_buf(certificate_pem.data(), -1);
  X509* certificate = PEM_read_bio_X509(certificate_input, nullptr, nullptr, nullptr);
  BIO_free(certificate_input);
  BIO* key_input = BIO_new_mem_buf(key_pem.data(), -1);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_input, nullptr, nullptr, nullptr);
  BIO_free(key_input);
  Check(certificate && key && SSL_CTX_use_certificate(ctx, certificate) == 1 &&
            SSL_CTX_use_PrivateKey(ctx, key) == 1,
        "loading the certificate and key");
  X509_free(certificate);
  EVP_PKEY_free(key);

  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  Check(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(listener_, 8) == 0 &&
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
        "listening on 127.0.0.1");
  port_ = ntohs(address.sin_port);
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
    const timeval timeout{0, kPollMilliseconds * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    Connection connection{fd, SSL_new(static_cast<SSL_CTX*>(ssl_ctx_))};
    SSL_set_fd(connection.ssl, fd);
    Serve(connection);
    SSL_shutdown(connection.ssl);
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
    const ScriptedResponse& response = script_[std::min(answered_++, script_.size() - 1)];
    if (!Respond(connection, response)) return;
  }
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
  const std::string body = response.gzip ? Gzip(response.body) : response.body;
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " Scripted\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (response.gzip) head += "Content-Encoding: gzip\r\n";
  for (const std::string& line : response.header_lines) head += line + "\r\n";
  head += "\r\n";
  if (!response.body_pause_at) return Write(connection, head + body);
  const std::size_t first = std::min(*response.body_pause_at, body.size());
  if (!Write(connection, head + body.substr(0, first)) || response.cut_body) return false;
  return Wait(response.body_pause) && Write(connection, std::string_view(body).substr(first));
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

}  // namespace quorvant
