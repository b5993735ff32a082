/*
 * Reads network sources and local files into buffers the caller lends, and writes files under a
 * temporary name until they are committed. StartRead records a buffer, Task moves the data and
 * TakeRead hands over the result once; reads must follow one another without gaps. For network
 * sources curl's callbacks run inside Task: the head opens the reader, the body fills a bounded
 * buffer, and pending reads are served from that. A network reader refers to the settings and test
 * server of the PlayerTransfers that opened it, so it must not outlive them.
 */
#include "player/run/transfers.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <utility>

#include "player/model/conversions.h"
#include "player/run/test_server.h"

namespace pelo::player {

namespace {

using Clock = std::chrono::steady_clock;
using State = host::TransferReader::State;

constexpr std::string_view kTestServerHost = "pelo.test";
constexpr std::string_view kLoopback = "127.0.0.1";
constexpr std::string_view kRefused = "transfer refused";
constexpr std::string_view kRedirectRefused = "redirect refused";
constexpr std::string_view kTimedOut = "timed out";
// The longest a waiting Task sleeps before it looks at the timeout again.
constexpr int kPollMilliseconds = 50;

// The reasons curl's failures are printed with: a few fixed words, the same on every
// version of the library.
std::string ReasonOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return std::string(kTimedOut);
    case CURLE_COULDNT_CONNECT: return "could not connect";
    case CURLE_COULDNT_RESOLVE_HOST: return "could not resolve host";
    case CURLE_PEER_FAILED_VERIFICATION: return "certificate not trusted";
    case CURLE_SSL_CACERT_BADFILE: return "CA file unreadable";
    case CURLE_SSL_CONNECT_ERROR: return "TLS failed";
    case CURLE_PARTIAL_FILE: return "source ended early";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return "connection lost";
    case CURLE_UNSUPPORTED_PROTOCOL: return std::string(kRedirectRefused);
    case CURLE_OUT_OF_MEMORY: return "not enough memory";
    default: return "transfer failed (" + std::to_string(static_cast<int>(code)) + ")";
  }
}

// defaultPort is true when the URL names no port; an explicit one counts as not default, even the
// scheme's usual number.
struct URLFacts {
  std::string scheme;
  std::string host;
  bool defaultPort = true;
};

// Uses curl's own URL parser, so the host checked here is read the way curl reads it when
// connecting. Gives nothing when curl cannot parse the text or finds no scheme or host.
std::optional<URLFacts> FactsOf(std::string_view url) {
  CURLU* handle = curl_url();
  if (!handle) return std::nullopt;
  std::optional<URLFacts> facts;
  const std::string text(url);
  if (curl_url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      facts = URLFacts{scheme, host, curl_url_get(handle, CURLUPART_PORT, &port, 0) != CURLUE_OK};
    }
    // The strings were copied into `facts` above; curl_free accepts the null pointers left by a
    // part that was not found.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(handle);
  return facts;
}

// What every reader shares: its number, the lines it prints, its one pending read.
class Reader : public host::TransferReader {
 public:
  Reader(std::ostream& out, int64_t number, std::string url, bool trace)
      : out_(out), number_(number), url_(std::move(url)), trace_(trace) {}
  // A reader dropped without End still prints its closing line, as cancelled, with the bytes
  // delivered so far.
  ~Reader() override {
    if (!ended_) End(host::TransferEnd::kCancelled, {}, delivered_);
  }

  State GetState() const override { return state_; }
  std::optional<uint64_t> Size() const override { return size_; }
  std::string FailureReason() const override { return reason_; }
  // The offset must equal the bytes delivered so far: after 4096 bytes only offset 4096 is
  // accepted. Any other fails the reader and leaves a failed result for TakeRead at once. The
  // buffer must stay valid until the read completes.
  void StartRead(uint64_t offset, std::span<uint8_t> buffer) override {
    completed_.reset();
    if (offset != delivered_) {
      completed_ = Read{true, 0, false};
      Fail("read out of order");
      return;
    }
    pending_ = buffer;
  }
  std::optional<Read> TakeRead() override { return std::exchange(completed_, std::nullopt); }
  void End(host::TransferEnd end, std::string_view reason, uint64_t bytes) override {
    ended_ = true;
    out_ << "transfer " << number_;
    switch (end) {
      case host::TransferEnd::kFinished: out_ << " finished"; break;
      case host::TransferEnd::kFailed: out_ << " failed " << QuoteText(reason); break;
      case host::TransferEnd::kCancelled: out_ << " cancelled"; break;
    }
    out_ << " bytes=" << bytes << '\n';
  }

  // The first reason wins, so an error that follows from an earlier one does not replace it. A
  // pending read is not completed here; that is left to FailPending.
  void Fail(std::string_view reason) {
    if (state_ == State::kFailed) return;
    state_ = State::kFailed;
    reason_ = std::string(reason);
  }

 protected:
  void Opened(std::optional<uint64_t> size) {
    state_ = State::kOpen;
    size_ = size;
    out_ << "transfer " << number_ << " started " << QuoteText(url_) << " size="
         << (size ? std::to_string(*size) : std::string("unknown")) << '\n';
  }
  // Hands `bytes` over from `source` to the pending read.
  void Deliver(const uint8_t* source, size_t bytes, bool atEnd) {
    // Needs a pending read whose buffer holds at least `bytes`; the callers limit the count to its
    // size.
    std::copy_n(source, bytes, pending_->data());
    if (trace_ && bytes > 0) out_ << "transfer " << number_ << " chunk offset=" << delivered_ << " size=" << bytes << '\n';
    // Advanced after the trace line, which prints the offset where this piece began.
    delivered_ += bytes;
    completed_ = Read{false, bytes, atEnd};
    pending_.reset();
  }
  void FailPending() {
    completed_ = Read{true, 0, false};
    pending_.reset();
  }

  // Set from StartRead until Deliver or FailPending; empty means that nobody is waiting for bytes.
  std::optional<std::span<uint8_t>> pending_;

 private:
  std::ostream& out_;
  int64_t number_;
  std::string url_;
  bool trace_;
  State state_ = State::kOpening;
  std::optional<uint64_t> size_;
  std::string reason_;
  std::optional<Read> completed_;
  // Both the total handed over and the one offset the next read may have.
  uint64_t delivered_ = 0;
  // Set by End so that the destructor does not print a second closing line. The field of the same
  // name in CurlReader is separate and concerns the source.
  bool ended_ = false;
};

// A source that is refused before it is asked for anything.
class RefusedReader final : public Reader {
 public:
  RefusedReader(std::ostream& out, int64_t number, std::string url) : Reader(out, number, std::move(url), false) {
    // Failing in the constructor means the reader is never open, so no "started" line is printed
    // for it.
    Fail(kRefused);
  }
  void Task() override {}
};

// A file of the machine, read where it lies.
class FileReader final : public Reader {
 public:
  FileReader(std::ostream& out, int64_t number, std::string url, bool trace, const std::filesystem::path& path)
      : Reader(out, number, std::move(url), trace) {
    // O_NONBLOCK keeps the open from hanging on a pipe that has no writer, so that the type check
    // below is reached.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (fd_ < 0 || fstat(fd_, &status) != 0) {
      Fail("no such file");
    } else if (!S_ISREG(status.st_mode)) {
      // A pipe or a device would never end, or never answer.
      Fail("not a file");
    } else {
      size_ = static_cast<uint64_t>(status.st_size);
      Opened(size_);
    }
  }
  ~FileReader() override {
    if (fd_ >= 0) close(fd_);
  }

  // Completes a pending read in a single call, filling the buffer unless the file ends first.
  void Task() override {
    if (!pending_ || GetState() != State::kOpen) return;
    std::span<uint8_t> buffer = *pending_;
    size_t done = 0;
    while (done < buffer.size()) {
      ssize_t count = pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset_ + done));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        Fail("read failed");
        // The part already read is dropped: the result reports failure with no bytes, and
        // delivered_ stays where it was.
        FailPending();
        return;
      }
      if (count == 0) break;
      done += static_cast<size_t>(count);
    }
    offset_ += done;
    // The end is known early when the size noted at opening is reached: a file of 8 bytes read by
    // 4 reports it with the second read, without an extra empty one.
    Deliver(buffer.data(), done, done < buffer.size() || offset_ >= size_);
  }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t offset_ = 0;
};

// An http or https source on libcurl's multi interface. Redirects are followed here, not
// by curl, so that each one is checked before anything is resolved or reached.
class CurlReader final : public Reader {
 public:
  // The base is initialised first and gets a copy of `url`; only then is it moved into location_,
  // which redirects change while the printed address stays.
  CurlReader(std::ostream& out, int64_t number, std::string url, const TransferSettings& settings,
             const TestServer* server)
      : Reader(out, number, url, settings.trace), settings_(settings), server_(server), location_(std::move(url)) {}

  // The easy handle leaves the multi handle before either is freed. The connect list goes last,
  // because curl keeps a pointer to it and makes no copy.
  ~CurlReader() override {
    if (easy_) {
      if (multi_) curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
    }
    if (multi_) curl_multi_cleanup(multi_);
    curl_slist_free_all(connectTo_);
  }

  // Sets the options that hold for the whole transfer; those that depend on the address are set in
  // Request, which runs again for each redirect.
  void Begin() {
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) {
      Fail("not enough memory");
      return;
    }
    if (server_) {
      // Only the connection is diverted: the URL, the Host header and the name checked in the
      // certificate all remain pelo.test.
      connectTo_ = curl_slist_append(connectTo_, ("pelo.test:80:127.0.0.1:" + std::to_string(server_->Port())).c_str());
      if (std::optional<uint16_t> port = server_->TLSPort())
        connectTo_ = curl_slist_append(connectTo_, ("pelo.test:443:127.0.0.1:" + std::to_string(*port)).c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    // Stops curl from using signals, which act on the whole process, for its timeouts.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, TimeoutMilliseconds());
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlReader::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlReader::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &CurlReader::OnOpenSocket);
    curl_easy_setopt(easy_, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 65536L);
    Request();
  }

  // Runs one round, or with `wait` as many as it takes until the reader is satisfied. Arrivals and
  // results are handled before the timeout check, so data from this round counts as progress, and
  // the read is tried last to see all of it.
  void Task() override {
    while (true) {
      int running = 0;
      curl_multi_perform(multi_, &running);
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        // The result is passed by value because Done may remove the handle in Redirect, after
        // which the message is no longer valid.
        if (message->msg == CURLMSG_DONE) Done(message->data.result);
      }
      Resume();
      CheckProgress();
      TryComplete();
      if (!settings_.wait || Satisfied()) return;
      curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
  }

 private:
  const TransferSettings& settings_;
  const TestServer* server_;
  std::string location_;  // the address asked for now, after the redirects so far
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* connectTo_ = nullptr;
  std::string buffer_;   // bytes that arrived and were not read, from consumed_
  size_t consumed_ = 0;
  long status_ = 0;      // of the answer whose head is being read
  bool redirecting_ = false;
  bool ended_ = false;   // the source delivered its last byte
  std::optional<std::string> sourceFailure_;  // after the head, reported once the bytes before it are read
  bool paused_ = false;
  bool toTestServer_ = false;
  int redirects_ = 0;
  Clock::time_point lastProgress_ = Clock::now();

  // Used twice: as curl's limit for connecting and as the longest silence CheckProgress allows.
  long TimeoutMilliseconds() const { return static_cast<long>(settings_.timeoutSeconds * 1000); }

  // Whose addresses may be reached: without the network, the test server and 127.0.0.1.
  std::optional<std::string_view> Refusal(std::string_view url, bool redirect) {
    std::optional<URLFacts> facts = FactsOf(url);
    // A redirect to another scheme has a reason of its own; a host that is not allowed gives the
    // plain refusal, redirected or not.
    if (!facts || (facts->scheme != "http" && facts->scheme != "https")) return redirect ? kRedirectRefused : kRefused;
    // Recorded as a side effect for Request, which picks the certificate by it, so it must be set
    // before any of the returns that allow the address.
    toTestServer_ = facts->host == kTestServerHost;
    if (settings_.allowNetwork) return std::nullopt;
    if (facts->host == kLoopback) return std::nullopt;
    const bool served = server_ && facts->defaultPort && (facts->scheme == "http" || server_->TLSPort());
    if (facts->host == kTestServerHost && served) return std::nullopt;
    return kRefused;
  }

  // Every address passes Refusal before curl is given it, the first as well as each redirect's.
  void Request() {
    if (std::optional<std::string_view> refused = Refusal(location_, redirects_ > 0)) {
      Fail(*refused);
      return;
    }
    curl_easy_setopt(easy_, CURLOPT_URL, location_.c_str());
    // The test server's certificate is trusted for it alone; a CA file replaces every trust.
    if (settings_.caFile) {
      curl_easy_setopt(easy_, CURLOPT_CAINFO, settings_.caFile->c_str());
      curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    } else if (toTestServer_ && server_) {
      curl_blob blob{const_cast<char*>(server_->CertificatePEM().data()), server_->CertificatePEM().size(),
                     CURL_BLOB_COPY};
      curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
      curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
    }
    // These belong to a single answer and would otherwise carry the redirect's status into the
    // next one.
    status_ = 0;
    redirecting_ = false;
    lastProgress_ = Clock::now();
    curl_multi_add_handle(multi_, easy_);
  }

  void Redirect() {
    char* next = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &next);
    // curl gives no address when the answer named none; a 302 like that ends as "HTTP 302".
    if (!next) {
      Fail("HTTP " + std::to_string(status_));
      return;
    }
    // Exactly kMaxRedirects are followed and the next one fails, which also ends a source that
    // redirects to itself.
    if (++redirects_ > PlayerTransfers::kMaxRedirects) {
      Fail("too many redirects");
      return;
    }
    // Copied first, since the text belongs to the handle that Request is about to give a new URL.
    location_ = next;
    // A handle has to leave the multi handle before Request can add it again.
    curl_multi_remove_handle(multi_, easy_);
    Request();
  }

  void Done(CURLcode code) {
    // After a failure in a callback, curl's own error is a mere consequence and is ignored.
    if (GetState() == State::kFailed) return;
    if (code == CURLE_OK && redirecting_) return Redirect();
    if (code != CURLE_OK) return SourceFailed(ReasonOf(code));
    // Covers a transfer that succeeded though its head never opened the reader; the size is then
    // unknown.
    if (GetState() == State::kOpening) Opened(std::nullopt);
    ended_ = true;
  }

  // Once the head has arrived, the bytes that came before a failure are still read; the
  // failure answers the first read they cannot fill.
  void SourceFailed(std::string reason) {
    // Before the head there are no bytes owed to the caller, so the failure can be shown at once.
    if (GetState() == State::kOpening) return Fail(reason);
    if (!sourceFailure_) sourceFailure_ = std::move(reason);
  }

  void CheckProgress() {
    if (paused_ || ended_ || sourceFailure_ || GetState() == State::kFailed) {
      // While paused the reader itself is holding the source back, so that time must not count as
      // silence; the clock starts afresh.
      lastProgress_ = Clock::now();
      return;
    }
    if (Clock::now() - lastProgress_ > std::chrono::milliseconds(TimeoutMilliseconds())) {
      SourceFailed(std::string(kTimedOut));
      // Ends the transfer, so that no late bytes are added after the timeout was recorded.
      curl_multi_remove_handle(multi_, easy_);
    }
  }

  // Ends the waiting in Task: the reader failed, or it is open and either no read is pending or
  // the source broke. Task tests this after TryComplete, which has by then served what it could.
  bool Satisfied() const {
    return GetState() == State::kFailed || (GetState() == State::kOpen && (!pending_ || sourceFailure_));
  }

  size_t Buffered() const { return buffer_.size() - consumed_; }

  void TryComplete() {
    if (!pending_) return;
    const size_t wanted = pending_->size();
    const size_t available = Buffered();
    // A read waits for its full size until the source ends, so short reads happen only at the end.
    // If the source broke after 10 bytes, reads of 4 succeed twice, then the third finds 2 and
    // fails.
    if (available < wanted && !ended_) {
      if (sourceFailure_) Fail(*sourceFailure_);
      if (GetState() == State::kFailed) FailPending();
      return;
    }
    const size_t count = std::min(wanted, available);
    // With 8 bytes left of an ended source and reads of 4, the second carries the end. If nothing
    // is left, the read completes empty with the end set.
    Deliver(reinterpret_cast<const uint8_t*>(buffer_.data() + consumed_), count, ended_ && count == available);
    consumed_ += count;
    if (consumed_ == buffer_.size()) {
      buffer_.clear();
      // Space is reclaimed once more than half is read: of 100 bytes, 40 read stay in place, while
      // at 60 the remaining 40 move to the front. Each move thus costs less than the reading
      // before it.
      consumed_ = 0;
    } else if (consumed_ > buffer_.size() / 2) {
      buffer_.erase(0, consumed_);
      consumed_ = 0;
    }
  }

  void Resume() {
    // Waits until the largest piece curl hands over fits, so that the held-back piece does not
    // cause another pause right away.
    if (!paused_ || Buffered() + CURL_MAX_WRITE_SIZE > PlayerTransfers::kMaxBufferedBytes) return;
    // Cleared before the call, because curl_easy_pause may run OnBody at once, and that may set it
    // again.
    paused_ = false;
    lastProgress_ = Clock::now();
    curl_easy_pause(easy_, CURLPAUSE_CONT);
  }

  // Called for each header line. Returning anything but the line's length makes curl abort the
  // transfer.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* reader = static_cast<CurlReader*>(self);
    std::string_view line(data, size * count);
    // A status line begins a new head, as after an interim answer: "HTTP/1.1 404 Not Found" gives
    // 404, a line without a space 0.
    if (line.starts_with("HTTP/")) {
      size_t space = line.find(' ');
      reader->status_ = space == std::string_view::npos ? 0 : std::strtol(line.data() + space + 1, nullptr, 10);
    } else if (line == "\r\n" || line == "\n") {
      reader->lastProgress_ = Clock::now();
      const long status = reader->status_;
      // An interim head decides nothing; the final one follows on the same connection.
      if (status >= 100 && status < 200) return line.size();
      if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        // The reader stays unopened; Done follows the redirect once this answer is complete.
        reader->redirecting_ = true;
      } else if (status >= 400) {
        reader->Fail("HTTP " + std::to_string(status));
        // Aborts the transfer, so the error page's body is never read; the reason set above
        // survives curl's own error.
        return 0;
      } else if (reader->GetState() == State::kOpening) {
        // Stays negative when the source announces no length, as with chunked answers, and the
        // size is then printed as unknown.
        curl_off_t length = -1;
        curl_easy_getinfo(reader->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        reader->Opened(length >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(length)) : std::nullopt);
      }
    }
    return line.size();
  }

  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    auto* reader = static_cast<CurlReader*>(self);
    const size_t bytes = size * count;
    // A redirect's body is accepted and dropped, which lets its answer finish normally.
    if (reader->redirecting_) return bytes;
    if (reader->GetState() != State::kOpen) return 0;
    if (reader->Buffered() + bytes > PlayerTransfers::kMaxBufferedBytes) {
      reader->paused_ = true;
      // None of these bytes count as taken; curl keeps them and offers them again after Resume.
      return CURL_WRITEFUNC_PAUSE;
    }
    reader->buffer_.append(data, bytes);
    reader->lastProgress_ = Clock::now();
    return bytes;
  }

  // The last guard: without the network, a connection goes to 127.0.0.1 or nowhere.
  static curl_socket_t OnOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* reader = static_cast<CurlReader*>(self);
    if (!reader->settings_.allowNetwork) {
      const auto* inet = reinterpret_cast<const sockaddr_in*>(&address->addr);
      // The family is tested first, since reading the address as an IPv4 one makes sense for
      // AF_INET alone.
      if (address->family != AF_INET || inet->sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
        // Recorded before curl reports that it could not connect, so the refusal is the reason
        // shown.
        reader->Fail(kRefused);
        return CURL_SOCKET_BAD;
      }
    }
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  }
};

// Writes beside the file, under a name of its own, and renames it into place at Commit.
class FileWriter final : public host::TransferWriter {
 public:
  static constexpr int kMaxAttempts = 100;

  // .NAME.part, or .NAME.part-2 and on when another writer has that one.
  static std::unique_ptr<FileWriter> Open(const std::filesystem::path& path) {
    // The temporary file lies in the destination's own folder, so the rename in Commit does not
    // have to cross file systems.
    const std::filesystem::path folder = path.parent_path();
    std::string base = ".";
    base += path.filename().string();
    base += ".part";
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
      std::filesystem::path temporary = folder / (attempt == 1 ? base : base + "-" + std::to_string(attempt));
      // O_EXCL makes creating and claiming the name one step, so two writers cannot share a file.
      int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) return std::unique_ptr<FileWriter>(new FileWriter(fd, std::move(temporary), path));
      // Only a taken name is worth another try; other errors, such as a missing folder, would
      // repeat.
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }
  // Without a successful Commit the temporary file is removed, and the destination is left as it
  // was.
  ~FileWriter() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
  }

  void Task() override {}
  // Writes everything before returning, so Task has nothing to do and the result is ready for
  // TakeWrite at once. Writes carry their own offset and may come in any order.
  void StartWrite(uint64_t offset, std::span<const uint8_t> bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t count = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      done += static_cast<size_t>(count);
    }
    // False when a write failed part way; an empty span counts as written.
    completed_ = done == bytes.size();
  }
  std::optional<bool> TakeWrite() override { return std::exchange(completed_, std::nullopt); }
  // Closes first, because close can still report a failed write. The descriptor is given up
  // beforehand so that the destructor does not close it again, and on failure committed_ stays
  // false, which makes the destructor delete the temporary file.
  bool Commit() override {
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0) return false;
    if (rename(temporary_.c_str(), destination_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  FileWriter(int fd, std::filesystem::path temporary, std::filesystem::path destination)
      : fd_(fd), temporary_(std::move(temporary)), destination_(std::move(destination)) {}

  int fd_;
  std::filesystem::path temporary_;
  std::filesystem::path destination_;
  bool committed_ = false;
  std::optional<bool> completed_;
};

}  // namespace

// Sets curl up before any reader can create a handle.
PlayerTransfers::PlayerTransfers(std::ostream& out) : out_(out) { curl_global_init(CURL_GLOBAL_DEFAULT); }

PlayerTransfers::~PlayerTransfers() = default;

// Readers hold a plain pointer to the server, so it must not be replaced while one that uses it
// lives.
void PlayerTransfers::UseTestServer(std::unique_ptr<TestServer> server) { server_ = std::move(server); }

// A refused address still gives a reader, already failed and carrying its reason. The number is
// used up either way, as every kind of reader draws from the same count.
std::unique_ptr<host::TransferReader> PlayerTransfers::OpenReader(std::string_view url) {
  auto reader = std::make_unique<CurlReader>(out_, ++opened_, std::string(url), settings_, server_.get());
  reader->Begin();
  return reader;
}

std::unique_ptr<host::TransferReader> PlayerTransfers::OpenFileReader(std::string_view url,
                                                                      const std::filesystem::path& path) {
  if (!settings_.allowFileURLs) return std::make_unique<RefusedReader>(out_, ++opened_, std::string(url));
  return std::make_unique<FileReader>(out_, ++opened_, std::string(url), settings_.trace, path);
}

// Gives null when no temporary file can be created beside `path`.
std::unique_ptr<host::TransferWriter> PlayerTransfers::OpenFileWriter(const std::filesystem::path& path) {
  return FileWriter::Open(path);
}

}  // namespace pelo::player
