#pragma once
// The player's own HTTP server on 127.0.0.1, which `http://pelo.test/` (and with TLS
// `https://pelo.test/`) reaches for the run, so that transfers can be tested without the
// network. Each path answers in one way a source can behave:
//   /bytes/N            N bytes, the byte at offset k being k mod 251
//   /slow/N/BYTES/MS    the same N bytes, BYTES at a time, MS milliseconds apart
//   /truncate/N/M       Content-Length N, then M bytes and the connection closed
//   /lie/N/M            Content-Length N, M bytes, then silence
//   /chunked/N          N bytes without a Content-Length
//   /redirect/K/PATH    K redirects, then PATH
//   /loop               a redirect to itself
//   /status/CODE        that status with a short body
//   /hang               accepts, never answers
//   /to-file            a redirect to file:///etc/hostname
// Any other path answers 404. The TLS listener's certificate is made for the run, for
// pelo.test alone, and trusted by nothing but the run's transfers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pelo::player {

class TestServer {
 public:
  // Starts the listeners; nothing, with `error` set, when they cannot start.
  static std::unique_ptr<TestServer> Start(bool tls, std::string& error);
  // Stops accepting, ends every connection (a hanging one too) and waits for them.
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  uint16_t Port() const;
  // The TLS listener's port and its certificate in PEM; nothing without TLS.
  std::optional<uint16_t> TLSPort() const;
  const std::string& CertificatePEM() const;

  // The most connections served at once; more are closed as they come.
  static constexpr int kMaxConnections = 64;

 private:
  class Impl;
  explicit TestServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The byte at offset k of every answer of the test server.
inline uint8_t TestServerByte(uint64_t offset) { return static_cast<uint8_t>(offset % 251); }

}  // namespace pelo::player
