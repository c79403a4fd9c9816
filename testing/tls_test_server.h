#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvant {

// One answer of the test server.
struct ScriptedResponse {
  int status = 200;
  std::string reason = "Scripted";        // the status line's reason phrase
  std::vector<std::string> header_lines;  // extra lines such as "Location: /next", without CRLF
  std::string body;
  bool gzip = false;                        // compress the body and say so
  std::chrono::milliseconds head_delay{0};  // before anything is sent
  // Send only this many bytes of the (compressed) body, then wait body_pause and send the rest,
  // or close the connection when cut_body is set. With trickle, pause again after every further
  // body_pause_at bytes.
  std::optional<std::size_t> body_pause_at;
  std::chrono::milliseconds body_pause{0};
  bool cut_body = false;
  bool trickle = false;
  // No Content-Length: send the (compressed) body again and again until the client hangs up, the
  // server stops or kEndlessBodyLimit has passed, then close the connection.
  bool endless_body = false;
  // No Content-Length: the body ends where the connection does, which the server ends after it.
  bool close_delimited = false;
  // When false, the server ends the connection after this response by closing its socket alone,
  // without TLS's close_notify, as an attacker who cuts the connection would.
  bool close_notify = true;
  // Sent whole before the response's own head, such as an informational head of status 1xx.
  std::string informational_head;
  // When not 0: the (compressed) body, which must not be empty, goes as one chunk, and its
  // trailer holds this many copies of trailer_line (without CRLF), made as they are sent.
  std::size_t trailer_lines = 0;
  std::string trailer_line = "a:";
  // When not empty, this response goes only to a request whose head, through its blank line, is
  // exactly this text.
  std::string request_head;
};

inline constexpr std::chrono::seconds kEndlessBodyLimit{30};

// The body that answers a request whose head no response names: a quote that no other answer
// holds.
inline constexpr std::string_view kOtherHeadAnswer =
    R"({"code":0,"message":"success","data":[{"currencyType":"999","currencyCHName":"请求头不同",)"
    R"("currencyENName":"XXX","reference":"1.00","foreignBuy":"1.00","foreignSell":"1.00",)"
    R"("cashBuy":"1.00","cashSell":"1.00","publishDate":"2000-01-01","publishTime":"00:00:00"}]})";

// The gzip coding of copies copies of data, one after the other. data is compressed only once,
// so that a small text can stand for gigabytes.
std::string Gzip(std::string_view data, std::size_t copies = 1);

// An answer of status with body.
ScriptedResponse Answer(int status, std::string body);
// A redirect of status to location.
ScriptedResponse Redirect(int status, std::string location);

// What the server received on one request.
struct CapturedRequest {
  std::string bytes;        // the request exactly as it arrived: head and body
  std::string alpn_offer;   // the protocols the client offered in the handshake, comma-separated
  std::string server_name;  // the SNI host name, empty when none was sent
};

// An HTTPS server on 127.0.0.1 run on a thread of its own, for tests. It answers the requests it
// receives with the scripted responses in turn, the last one again once the script is used up,
// and records every request. When the responses name the request heads they are for, each
// request gets the one that names its head instead, and a request with any other head gets
// kOtherHeadAnswer, so that a damaged request cannot pass for the right one. It serves one
// connection at a time and stops when destroyed.
class TlsTestServer {
 public:
  // certificate_pem: the server's certificate, then any it presents with it. port 0 takes an
  // ephemeral one. max_tls_version (such as TLS1_VERSION) is the newest version
  // offered, and below TLS 1.2 the only one; 0 offers TLS 1.2 and later.
  TlsTestServer(const std::string& certificate_pem, const std::string& key_pem,
                std::vector<ScriptedResponse> script, int port = 0, int max_tls_version = 0);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int port() const { return port_; }
  std::vector<CapturedRequest> requests() const;
  // For each connection, the TLS versions its ClientHello offered (as TLS1_2_VERSION is): those
  // of its supported_versions extension, or else its legacy version; empty when unreadable.
  std::vector<std::vector<int>> offered_tls_versions() const;

 private:
  struct Connection;

  void Run();
  void Serve(Connection& connection);
  const ScriptedResponse& ResponseTo(std::string_view request);
  bool ReadRequest(Connection& connection, std::string& request);
  bool Respond(Connection& connection, const ScriptedResponse& response);
  bool RespondChunked(Connection& connection, const ScriptedResponse& response,
                      const std::string& head, std::string_view body);
  bool Write(Connection& connection, std::string_view bytes);
  bool Wait(std::chrono::milliseconds delay);  // false when the server is stopping

  void* ssl_ctx_;  // SSL_CTX*
  int listener_ = -1;
  int port_ = 0;
  std::vector<ScriptedResponse> script_;
  std::size_t answered_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stop_signal_;
  bool stopping_ = false;
  std::vector<CapturedRequest> requests_;
  std::vector<std::vector<int>> offered_tls_versions_;
  std::thread thread_;
};

// A TCP port on 127.0.0.1 that listens but never accepts: the kernel completes connections to it
// all the same, so it can tell whether a client connected at all.
class PlainListener {
 public:
  PlainListener();  // on an ephemeral port
  ~PlainListener();
  PlainListener(const PlainListener&) = delete;
  PlainListener& operator=(const PlainListener&) = delete;

  int port() const { return port_; }
  bool connected() const;  // whether a connection has been made to it

 private:
  int listener_ = -1;
  int port_ = 0;
};

}  // namespace quorvant
