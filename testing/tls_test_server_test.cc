// The test server's hostile switches, checked against a client that is willing to go along: a
// client that refuses them must do so for the one fault each is meant to show.
#include "testing/tls_test_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <string>

#include "testing/test_certificates.h"

namespace quorvant {
namespace {

// The caller owns the returned socket and must close it. A failed connect is only recorded by
// EXPECT_EQ, so the descriptor comes back all the same.
int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval timeout{5, 0};  // a server that never answers must not hold the test
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Both defaults stand when SSL_connect fails: 0 is no TLS version, and -1 cannot be taken for
// X509_V_OK, which is 0.
struct Handshake {
  int version = 0;  // 0 when the handshake failed
  long verify_result = -1;
};

// A handshake by a client that speaks every TLS version, trusts ca_pem and checks the
// certificate for 127.0.0.1, but goes on whatever the check says.
Handshake HandshakeWith(const TlsTestServer& server, const std::string& ca_pem,
                        int min_version = TLS1_VERSION, int max_version = 0) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  // OpenSSL's higher security levels rule out TLS 1.0 and 1.1, so without level 0 the cases that
  // ask for them could not finish a handshake.
  SSL_CTX_set_security_level(ctx, 0);
  SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
  // An explicit minimum replaces a stricter one that the system's OpenSSL configuration may set; a
  // maximum of 0 means the newest version the library speaks.
  SSL_CTX_set_min_proto_version(ctx, min_version);
  SSL_CTX_set_max_proto_version(ctx, max_version);
  // With length -1 the BIO measures the text up to its NUL and reads it in place, so ca_pem must
  // outlive it.
  BIO* input = BIO_new_mem_buf(ca_pem.data(), -1);
  X509* ca = PEM_read_bio_X509(input, nullptr, nullptr, nullptr);
  BIO_free(input);
  // The store takes a reference of its own, so the one held here is released next.
  X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca);
  X509_free(ca);
  // SSL_new copies the context's verification parameters, so the address has to be set before it.
  X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(ctx), "127.0.0.1");
  const int fd = ConnectTo(server.port());
  SSL* ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  Handshake handshake;
  // No verify mode is set, and a client's default lets the handshake go on after a failed check,
  // leaving the reason in the verify result.
  if (SSL_connect(ssl) == 1) handshake = {SSL_version(ssl), SSL_get_verify_result(ssl)};
  // SSL_set_fd leaves the descriptor with the caller, so SSL_free does not close it.
  SSL_free(ssl);
  close(fd);
  SSL_CTX_free(ctx);
  return handshake;
}

TEST(TlsTestServerTest, ServesTheVersionAndCertificateAsked) {
  struct Case {
    ServerCertificateTerms terms;
    int max_tls_version;
    int version;
    long verify_result;
  };
  // Each certificate case alters a single term, so that one error alone can be the result: an
  // expired certificate still completes TLS 1.3 but yields X509_V_ERR_CERT_HAS_EXPIRED.
  const Case cases[] = {
      {{}, 0, TLS1_3_VERSION, X509_V_OK},
  // LibreSSL cannot serve TLS 1.0 or 1.1 at all.
#ifndef OPENSSL_NO_TLS1
      {{}, TLS1_VERSION, TLS1_VERSION, X509_V_OK},
#endif
#ifndef OPENSSL_NO_TLS1_1
      {{}, TLS1_1_VERSION, TLS1_1_VERSION, X509_V_OK},
#endif
      {{.expired = true}, 0, TLS1_3_VERSION, X509_V_ERR_CERT_HAS_EXPIRED},
      {{.subject_alt_names = "DNS:bank.example"},
       0,
       TLS1_3_VERSION,
       X509_V_ERR_IP_ADDRESS_MISMATCH},
  };
  for (const Case& c : cases) {
    const TestCertificates certificates = MakeTestCertificates(c.terms);
    const TlsTestServer server(certificates.server_pem, certificates.server_key_pem,
                               {ScriptedResponse{}}, 0, c.max_tls_version);
    const Handshake handshake = HandshakeWith(server, certificates.ca_pem);
    EXPECT_EQ(handshake.version, c.version) << c.max_tls_version;
    EXPECT_EQ(handshake.verify_result, c.verify_result)
        << X509_verify_cert_error_string(handshake.verify_result);
  }
}

TEST(TlsTestServerTest, RecordsTheVersionsEachClientHelloOffers) {
  const TestCertificates certificates = MakeTestCertificates();
  const TlsTestServer server(certificates.server_pem, certificates.server_key_pem,
                             {ScriptedResponse{}});
  // A client of 1.2 to 1.3 lists both in supported_versions, newest first; one held to 1.2 sends
  // no such extension, so its legacy version is recorded.
  HandshakeWith(server, certificates.ca_pem, TLS1_2_VERSION, TLS1_3_VERSION);
  HandshakeWith(server, certificates.ca_pem, TLS1_2_VERSION, TLS1_2_VERSION);  // legacy only
  const std::vector<std::vector<int>> expected = {{TLS1_3_VERSION, TLS1_2_VERSION},
                                                  {TLS1_2_VERSION}};
  EXPECT_EQ(server.offered_tls_versions(), expected);
}

std::string Gunzip(const std::string& coded) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own.
  inflateInit2(&stream, 16 + MAX_WBITS);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
  stream.avail_in = static_cast<uInt>(coded.size());
  std::string out;
  int result = Z_OK;
  // Each turn empties up to 4096 bytes into out. Input that is cut short ends the loop too, since
  // inflate then returns Z_BUF_ERROR.
  while (result == Z_OK) {
    char buffer[4096];
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END) << stream.msg;  // also checks the length and the checksum
  // inflate stops at the end of the first member, so bytes left over would mean that the copies
  // were coded as several.
  EXPECT_EQ(stream.avail_in, 0u);
  inflateEnd(&stream);
  return out;
}

TEST(GzipTest, CodesTheCopiesAsOneMember) {
  EXPECT_EQ(Gunzip(Gzip("")), "");
  EXPECT_EQ(Gunzip(Gzip("quotes")), "quotes");
  EXPECT_EQ(Gunzip(Gzip("ab\n", 3)), "ab\nab\nab\n");
  // Deflate shrinks by at most about 1032 to 1, so five copies, 5,242,880 bytes, come to some
  // 5,080, under the limit of 6,144.
  const std::string zeros(1 << 20, '\0');
  EXPECT_EQ(Gunzip(Gzip(zeros, 5)), std::string(5 << 20, '\0'));
  EXPECT_LT(Gzip(zeros, 5).size(), 6u << 10);  // a small text stands for much
}

TEST(PlainListenerTest, TellsWhetherAnyoneConnected) {
  const PlainListener listener;
  EXPECT_FALSE(listener.connected());
  // connect returns once the kernel has completed the connection, so no wait is needed before
  // asking; it must count even though it is closed at once.
  close(ConnectTo(listener.port()));
  EXPECT_TRUE(listener.connected());
}

}  // namespace
}  // namespace quorvant
