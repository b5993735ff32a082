/*
 * Writes and reads the cookie file, which other processes may use at the same time. A save locks a
 * separate file, builds the new contents beside the old and renames them into place, then raises
 * the save count kept in the lock file; deleting the cookies goes through the same lock and count.
 * Reading takes no lock, since the rename swaps whole files.
 */
#include "player/cookie_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "storage/shared_cookie_store.h"

namespace pelo::player {

namespace {

constexpr size_t kSaveCountDigits = 20;  // as the stores keep it: 20 digits and a line feed
constexpr auto kLockPatience = std::chrono::seconds(2);

// Owns one descriptor and closes it on leaving the scope; a negative one, from a failed open, is
// left alone. Copying is ruled out because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
};

// Reads errno, so it has to run before any other call that may change it.
std::string Reason(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, which keeps the loop from spinning forever.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The lock the stores take before they replace the file, held a while at most.
bool Lock(int descriptor) {
  const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // Only a lock held elsewhere is worth waiting for; any other error gives up at once.
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// One more save in the count at the start of the lock file.
void CountSave(int lock) {
  // Room for 20 digits, the line feed and the closing NUL.
  char digits[kSaveCountDigits + 2] = {};
  ssize_t read = ::pread(lock, digits, kSaveCountDigits, 0);
  unsigned long long count = 0;
  // An empty lock file or a failed read leaves the count at 0, so 1 is written;
  // 00000000000000000041 becomes 00000000000000000042.
  for (ssize_t k = 0; k < read && digits[k] >= '0' && digits[k] <= '9'; ++k)
    count = count * 10 + static_cast<unsigned>(digits[k] - '0');
  int length = std::snprintf(digits, sizeof digits, "%020llu\n", count + 1);
  if (length > 0) (void)!::pwrite(lock, digits, static_cast<size_t>(length), 0);
}

}  // namespace

std::optional<std::string> WriteCookieFile(const std::filesystem::path& folder, std::optional<std::string_view> text) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot make " + folder.string() + ": " + error.message();
  const std::filesystem::path file = folder / SharedCookieStore::kFileName;
  // The lock lasts as long as this descriptor, through the rename and the count, and goes when it
  // closes on return.
  Descriptor lock(::open((folder / SharedCookieStore::kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
  if (!lock.IsOpen()) return Reason("cannot open the cookie lock file");
  if (!Lock(lock.Get())) return "the cookie file stays locked by another process";
  if (!text) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Reason("cannot delete the cookie file");
    CountSave(lock.Get());
    return std::nullopt;
  }
  // A leftover from an interrupted save would make the O_EXCL open below fail, so it goes first.
  const std::filesystem::path written = folder / SharedCookieStore::kNewFileName;
  ::unlink(written.c_str());
  {
    Descriptor out(::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!out.IsOpen()) return Reason("cannot write the cookie file");
    if (!WriteAll(out.Get(), *text)) {
      // Taken before the unlink, which may overwrite errno.
      std::string reason = Reason("cannot write the cookie file");
      ::unlink(written.c_str());
      return reason;
    }
  }
  if (::rename(written.c_str(), file.c_str()) != 0) {
    std::string reason = Reason("cannot write the cookie file");
    ::unlink(written.c_str());
    return reason;
  }
  CountSave(lock.Get());
  return std::nullopt;
}

std::variant<std::optional<std::string>, CookieFileTooLarge, std::string> ReadCookieFile(
    const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / SharedCookieStore::kFileName;
  Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.IsOpen()) {
    // No file means no cookies, which is an answer and not an error.
    if (errno == ENOENT) return std::optional<std::string>();
    return Reason("cannot read the cookie file");
  }
  struct stat status {};
  if (::fstat(in.Get(), &status) != 0) return Reason("cannot read the cookie file");
  if (static_cast<uint64_t>(status.st_size) > SharedCookieStore::kMaxFileSize)
    return CookieFileTooLarge{static_cast<uint64_t>(status.st_size)};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(in.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Reason("cannot read the cookie file");
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
    // It grew while being read.
    if (bytes.size() > SharedCookieStore::kMaxFileSize) return CookieFileTooLarge{bytes.size()};
  }
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace pelo::player
