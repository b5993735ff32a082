/*
 * Serves predictable answers over HTTP, and over TLS when asked, on loopback ports the system
 * picks. One acceptor thread polls the listeners and a wake pipe and gives each accepted socket a
 * thread, which reads one request head, answers by its path and closes. The connection list and
 * the sleeping threads share one mutex, while an atomic flag tells the loops to stop. Stopping
 * runs in order: the acceptor ends first so that the list stops growing, then sockets are shut
 * down and sleepers woken, and last the threads are joined.
 */
#include "player/run/test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace pelo::player {

namespace {

// Reading a request stops at this size; one whose blank line has not come by then is closed
// unanswered.
constexpr size_t kMaxRequestBytes = 16384;
// A whole number of periods of the byte pattern, so that pieces of it stay in step.
constexpr size_t kPatternBytes = 251 * 256;
// Larger numbers in a path are rejected. It also serves as a piece size meaning no pieces: an
// offset and a piece of at most 2^62 each add up to at most 2^63, which cannot wrap.
constexpr uint64_t kMaxNumber = uint64_t{1} << 62;
// WaitForPeer watches the peer's socket and not the wake pipe, so this bounds how long it takes to
// notice stopping_.
constexpr int kPollMilliseconds = 50;

// These deleters let the early returns in MakeCertificate and Start release OpenSSL objects
// through the library's own functions.
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct ContextDeleter {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// Built on first use. Initialisation of a function's static is synchronised by the language, so
// connection threads may make the first call at the same moment.
const std::array<uint8_t, kPatternBytes>& Pattern() {
  static const std::array<uint8_t, kPatternBytes> pattern = [] {
    std::array<uint8_t, kPatternBytes> bytes{};
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = TestServerByte(k);
    return bytes;
  }();
  return pattern;
}

// The whole text must be decimal digits: an empty part, "12x", "-1" or a value that overflows
// gives nothing, as does one above kMaxNumber.
std::optional<uint64_t> Number(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > kMaxNumber)
    return std::nullopt;
  return value;
}

// The path's components after the first '/'.
std::vector<std::string_view> Components(std::string_view path, size_t most) {
  // The parts are views into `path`, which must outlive them. There is at least one, perhaps
  // empty, so parts[0] can be read unchecked.
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) path.remove_prefix(1);
  // Splitting stops one short of `most`, so the last part keeps its slashes: "/redirect/2/bytes/5"
  // with most 3 gives "redirect", "2" and "bytes/5".
  while (parts.size() + 1 < most) {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) break;
    parts.push_back(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  parts.push_back(path);
  return parts;
}

// A self-signed certificate for pelo.test and its key, made for this run alone.
bool MakeCertificate(std::unique_ptr<EVP_PKEY, KeyDeleter>& key, std::unique_ptr<X509, CertificateDeleter>& cert) {
  key.reset(EVP_EC_gen("P-256"));
  cert.reset(X509_new());
  if (!key || !cert) return false;
  uint64_t serial = 0;
  RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial);
  // Dropping one bit keeps the serial below 2^63, so it fits eight bytes as a positive DER
  // integer.
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), serial >> 1);
  // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
  // added below.
  X509_set_version(cert.get(), 2);
  // Validity begins an hour back, which tolerates small clock differences, and ends seven days
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("pelo.test"), -1, -1,
                             0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  // Clients match the host against the alternative name. The CA mark goes with the certificate's
  // use as its own trust anchor, since it is also its own issuer.
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:pelo.test"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert.get(), extension, -1);
    X509_EXTENSION_free(extension);
  }
  // Signing comes last because the signature covers every field and extension set above.
  return X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
}

// The memory belongs to the BIO, so the text is copied out before the BIO is freed.
std::string PEMOf(X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(length));
  BIO_free(bio);
  return pem;
}

// Returns a listening descriptor and sets `port` in host byte order, or returns -1 and leaves
// `port` as it was.
int Listen(uint16_t& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in `address` is still 0, which makes bind pick a free one; getsockname then writes
  // the chosen port back.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

// The ports and the PEM text are set before Start returns and not changed afterwards, so the outer
// class reads them without the lock.
class TestServer::Impl {
 public:
  ~Impl() { Stop(); }

  // A failed Start leaves whatever it opened to Stop, which the destructor runs. The acceptor
  // thread starts last, once every descriptor it polls has its final value.
  bool Start(bool tls, std::string& error) {
    // A peer that goes away must not end the process with a signal.
    signal(SIGPIPE, SIG_IGN);
    plain_ = Listen(port_);
    if (plain_ < 0) {
      error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
      return false;
    }
    if (tls) {
      std::unique_ptr<EVP_PKEY, KeyDeleter> key;
      std::unique_ptr<X509, CertificateDeleter> cert;
      context_.reset(SSL_CTX_new(TLS_server_method()));
      // The context takes its own references to the certificate and key, so the local owners may
      // release theirs at the end of this block.
      if (!context_ || !MakeCertificate(key, cert) || SSL_CTX_use_certificate(context_.get(), cert.get()) != 1 ||
          SSL_CTX_use_PrivateKey(context_.get(), key.get()) != 1) {
        error = "cannot make the TLS certificate";
        return false;
      }
      pem_ = PEMOf(cert.get());
      uint16_t tlsPort = 0;
      secure_ = Listen(tlsPort);
      if (secure_ < 0) {
        error = std::string("cannot listen on 127.0.0.1: ") + std::strerror(errno);
        return false;
      }
      // Set only after the second listener is up, so a value here means that TLS connections are
      // accepted.
      tlsPort_ = tlsPort;
    }
    // The acceptor polls without a timeout; a byte in this pipe is how Stop gets it to return.
    if (pipe2(wake_, O_CLOEXEC) != 0) {
      error = "cannot make a pipe";
      return false;
    }
    acceptor_ = std::thread([this] { Accept(); });
    return true;
  }

  // May run after a failed Start or a second time: an unstarted acceptor is skipped and closed
  // descriptors are -1. The connection threads are joined without the lock, because a thread
  // waking in Pause has to take mutex_ again before it can finish.
  void Stop() {
    if (acceptor_.joinable()) {
      stopping_ = true;
      [[maybe_unused]] ssize_t written = write(wake_[1], "x", 1);
      acceptor_.join();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Set under the mutex that Pause waits with, so that a thread between testing the flag and
      // falling asleep cannot miss the notification below.
      stopping_ = true;
      for (Connection& connection : connections_) shutdown(connection.fd, SHUT_RDWR);
    }
    wakeUp_.notify_all();
    for (Connection& connection : connections_) {
      if (connection.thread.joinable()) connection.thread.join();
    }
    connections_.clear();
    for (int* fd : {&plain_, &secure_, &wake_[0], &wake_[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  uint16_t port_ = 0;
  std::optional<uint16_t> tlsPort_;
  std::string pem_;

 private:
  // Its thread keeps a reference to it, which holds because std::list never moves its elements.
  // The thread sets `done` as its last act, so joining it after that hardly waits.
  struct Connection {
    int fd = -1;
    bool tls = false;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // One connection's bytes, in the clear or through TLS.
  struct Channel {
    int fd;
    SSL* ssl;
    // Sends everything or returns false, looping over partial writes. SSL_write takes an int
    // length, so TLS writes are cut to 1 MiB at a time.
    bool Send(const void* data, size_t size) {
      const auto* bytes = static_cast<const char*>(data);
      while (size > 0) {
        ssize_t sent = ssl ? SSL_write(ssl, bytes, static_cast<int>(std::min<size_t>(size, 1 << 20)))
                           : send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) {
          if (!ssl && sent < 0 && errno == EINTR) continue;
          return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
      }
      return true;
    }
    bool Send(std::string_view text) { return Send(text.data(), text.size()); }
    // Returns zero or less when the peer has closed or the read failed; Serve treats both as the
    // end of the request.
    ssize_t Receive(char* buffer, size_t size) {
      return ssl ? SSL_read(ssl, buffer, static_cast<int>(size)) : recv(fd, buffer, size, 0);
    }
  };

  int plain_ = -1;
  int secure_ = -1;
  int wake_[2] = {-1, -1};
  std::unique_ptr<SSL_CTX, ContextDeleter> context_;
  std::thread acceptor_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::atomic<bool> stopping_{false};
  std::list<Connection> connections_;  // touched by the acceptor and by Stop

  void Accept() {
    while (!stopping_) {
      // Index 1 is the plain listener and index 2 the TLS one, which the loop below relies on to
      // set `tls`.
      pollfd fds[3] = {{wake_[0], POLLIN, 0}, {plain_, POLLIN, 0}, {secure_, POLLIN, 0}};
      if (poll(fds, secure_ >= 0 ? 3 : 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[0].revents) return;
      for (int k = 1; k < 3; ++k) {
        if (fds[k].fd < 0 || !(fds[k].revents & POLLIN)) continue;
        int fd = accept4(fds[k].fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // Finished connections are joined and removed before the count is checked, so they do not
        // use up places.
        connections_.remove_if([](Connection& connection) {
          if (!connection.done) return false;
          connection.thread.join();
          return true;
        });
        if (connections_.size() >= static_cast<size_t>(kMaxConnections) || stopping_) {
          close(fd);
          continue;
        }
        Connection& connection = connections_.emplace_back();
        // The fields must be filled in before the thread starts, as Serve reads them at once.
        connection.fd = fd;
        connection.tls = k == 2;
        connection.thread = std::thread([this, &connection] {
          Serve(connection);
          connection.done = true;
        });
      }
    }
  }

  // Waits `milliseconds`, or less when the server stops; false when it stops.
  bool Pause(uint64_t milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the predicate's value, true when stopping, hence the negation. The mutex is
    // released during the wait, so pauses on several connections run side by side.
    return !wakeUp_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_.load(); });
  }

  // Waits until the peer goes or the server stops, answering nothing.
  void WaitForPeer(int fd) {
    char byte;
    while (!stopping_) {
      pollfd watched{fd, POLLIN, 0};
      int ready = poll(&watched, 1, kPollMilliseconds);
      if (ready < 0 && errno != EINTR) return;
      if (ready > 0) {
        if (watched.revents & (POLLHUP | POLLERR)) return;
        // Peeking leaves any data in place: a result of 0 is an orderly close, while pending bytes
        // are dropped by the next call, one each round.
        if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return;
        // A peer that sends more is drained, not answered.
        if (recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) return;
      }
    }
  }

  void Serve(Connection& connection) {
    SSL* ssl = nullptr;
    if (connection.tls) {
      ssl = SSL_new(context_.get());
      SSL_set_fd(ssl, connection.fd);
      // A client that rejects the certificate ends up here too; the connection closes without an
      // answer.
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        close(connection.fd);
        return;
      }
    }
    Channel channel{connection.fd, ssl};
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
      ssize_t received = channel.Receive(buffer, sizeof buffer);
      if (received <= 0) break;
      request.append(buffer, static_cast<size_t>(received));
    }
    // The target is a view into `request`, which therefore has to live until Answer returns.
    if (request.find("\r\n\r\n") != std::string::npos) Answer(channel, TargetOf(request));
    if (ssl) {
      SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    close(connection.fd);
  }

  // Takes what lies between the first two spaces, so "GET /bytes/5 HTTP/1.1" gives "/bytes/5"; the
  // method is not looked at. Without two spaces the result is empty, and Answer turns that into a
  // 404.
  static std::string_view TargetOf(std::string_view request) {
    size_t start = request.find(' ');
    if (start == std::string_view::npos) return {};
    size_t end = request.find(' ', start + 1);
    if (end == std::string_view::npos) return {};
    return request.substr(start + 1, end - start - 1);
  }

  // Each line in `headers` must bring its own CRLF. The head announces a close because Serve
  // handles one request per connection.
  static bool Head(Channel& channel, int status, std::string_view reason, std::string_view headers) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    head += headers;
    head += "Connection: close\r\n\r\n";
    return channel.Send(head);
  }

  static bool Redirect(Channel& channel, std::string_view location) {
    std::string body = "see " + std::string(location) + "\n";
    return Head(channel, 302, "Found",
                "Location: " + std::string(location) + "\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n") &&
           channel.Send(body);
  }

  // The pattern's bytes from `offset` up to `end`, `piece` at a time with `pause`
  // milliseconds between pieces (0: no pause); false when the peer or the server goes.
  bool SendBytes(Channel& channel, uint64_t offset, uint64_t end, uint64_t piece, uint64_t pause) {
    const auto& pattern = Pattern();
    while (offset < end) {
      uint64_t stop = std::min(end, offset + piece);
      while (offset < stop) {
        const size_t start = static_cast<size_t>(offset % kPatternBytes);
        // Stops at the pattern's end, 64256 bytes. From offset 64000 to 70000 the first send is
        // 256 bytes, the second starts at index 0 with 5744.
        const size_t count = static_cast<size_t>(std::min<uint64_t>(stop - offset, kPatternBytes - start));
        if (stopping_ || !channel.Send(pattern.data() + start, count)) return false;
        offset += count;
      }
      // No pause follows the last piece: /slow/10/4/100 sends 4, 4 and 2 bytes with two pauses.
      if (pause > 0 && offset < end && !Pause(pause)) return false;
    }
    return true;
  }

  void Answer(Channel& channel, std::string_view target) {
    std::vector<std::string_view> parts = Components(target, 3);
    const std::string_view kind = parts[0];
    // Gives nothing for a missing part as well as for a malformed one, so each branch tests it
    // before using the value.
    auto number = [&](size_t k) { return k < parts.size() ? Number(parts[k]) : std::nullopt; };
    auto length = [](uint64_t bytes) { return "Content-Length: " + std::to_string(bytes) + "\r\n"; };
    if (kind == "bytes" && parts.size() == 2 && number(1)) {
      if (Head(channel, 200, "OK", length(*number(1)))) SendBytes(channel, 0, *number(1), kMaxNumber, 0);
    } else if (kind == "slow" && Components(target, 4).size() == 4) {
      // Three parts would leave "BYTES/MS" joined, so this path is split again into four.
      parts = Components(target, 4);
      std::optional<uint64_t> size = Number(parts[1]), piece = Number(parts[2]), pause = Number(parts[3]);
      if (!size || !piece || !pause || *piece == 0) return NotFound(channel);
      if (Head(channel, 200, "OK", length(*size))) SendBytes(channel, 0, *size, *piece, *pause);
    } else if ((kind == "truncate" || kind == "lie") && parts.size() == 3 && number(1) && number(2)) {
      // Never more than the announced length: /truncate/100/40 sends 40 bytes, /truncate/100/300
      // sends 100.
      const uint64_t sent = std::min(*number(1), *number(2));
      if (!Head(channel, 200, "OK", length(*number(1))) || !SendBytes(channel, 0, sent, kMaxNumber, 0)) return;
      // Staying here keeps the socket open, so the peer goes on waiting for the rest; for
      // "truncate" the return lets Serve close it.
      if (kind == "lie") WaitForPeer(channel.fd);
    } else if (kind == "chunked" && parts.size() == 2 && number(1)) {
      if (!Head(channel, 200, "OK", "Transfer-Encoding: chunked\r\n")) return;
      constexpr uint64_t kChunk = 4000;
      // Chunk sizes go out in hexadecimal: /chunked/10000 sends fa0, fa0 and 7d0, that is 4000,
      // 4000 and 2000 bytes. With N 0 only the closing chunk is sent.
      for (uint64_t offset = 0; offset < *number(1); offset += kChunk) {
        const uint64_t size = std::min(kChunk, *number(1) - offset);
        char line[32];
        auto [end, error] = std::to_chars(line, line + sizeof line, size, 16);
        (void)error;
        if (!channel.Send(std::string_view(line, static_cast<size_t>(end - line))) || !channel.Send("\r\n") ||
            !SendBytes(channel, offset, offset + size, kMaxNumber, 0) || !channel.Send("\r\n"))
          return;
      }
      channel.Send("0\r\n\r\n");
    } else if (kind == "redirect" && parts.size() == 3 && number(1)) {
      const uint64_t left = *number(1);
      std::string rest = "/";
      rest += parts[2];
      // A count of zero is answered on this connection. /redirect/2/bytes/5 leads to
      // /redirect/1/bytes/5 and then to /bytes/5, two redirects in all.
      if (left == 0) return Answer(channel, rest);
      Redirect(channel, left == 1 ? rest : "/redirect/" + std::to_string(left - 1) + rest);
    } else if (target == "/loop") {
      Redirect(channel, "/loop");
    } else if (kind == "status" && parts.size() == 2 && number(1) && *number(1) >= 200 && *number(1) <= 599) {
      // Codes below 200 are kept out because they announce an interim answer, after which a client
      // would wait for another.
      const std::string body = "status " + std::string(parts[1]) + "\n";
      Head(channel, static_cast<int>(*number(1)), "Status", length(body.size())) && channel.Send(body);
    } else if (target == "/hang") {
      WaitForPeer(channel.fd);
    } else if (target == "/to-file") {
      Redirect(channel, "file:///etc/hostname");
    } else {
      NotFound(channel);
    }
  }

  static void NotFound(Channel& channel) {
    const std::string_view body = "not found\n";
    Head(channel, 404, "Not Found", "Content-Length: " + std::to_string(body.size()) + "\r\n") && channel.Send(body);
  }
};

std::unique_ptr<TestServer> TestServer::Start(bool tls, std::string& error) {
  auto impl = std::make_unique<Impl>();
  // On failure `impl` is destroyed here, and its destructor closes whatever had been opened.
  if (!impl->Start(tls, error)) return nullptr;
  return std::unique_ptr<TestServer>(new TestServer(std::move(impl)));
}

TestServer::TestServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, as unique_ptr needs for deleting it; this is what
// runs Stop.
TestServer::~TestServer() = default;

uint16_t TestServer::Port() const { return impl_->port_; }
std::optional<uint16_t> TestServer::TLSPort() const { return impl_->tlsPort_; }
const std::string& TestServer::CertificatePEM() const { return impl_->pem_; }

}  // namespace pelo::player
