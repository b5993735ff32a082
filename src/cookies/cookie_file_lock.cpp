#include "cookies/cookie_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <utility>

namespace pelo {

namespace {

constexpr size_t kSaveCountDigits = 20;
constexpr auto kLongestLockPause = std::chrono::milliseconds(16);
// How often a name found standing for something else, or replaced while this waited for
// the lock, is looked at again before the lock counts as not to be had.
constexpr int kLockFileAttempts = 4;
constexpr int kLockFileFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

uint64_t ReadSaveCount(int descriptor) {
  char digits[kSaveCountDigits];
  const ssize_t count = ::pread(descriptor, digits, sizeof digits, 0);
  uint64_t value = 0;
  for (ssize_t k = 0; k < count && digits[k] >= '0' && digits[k] <= '9'; ++k) {
    value = value * 10 + static_cast<uint64_t>(digits[k] - '0');
  }
  return value;
}

bool IsPlainFile(const struct stat& status) { return S_ISREG(status.st_mode) && status.st_nlink == 1; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The lock file, made when missing. Whatever else stands at its name is removed (the name
// alone: a link's target stays as it is) and a new file made in its place; a folder is
// refused with EISDIR.
FileDescriptor OpenLockFile(const std::filesystem::path& lockPath) {
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    FileDescriptor file(::open(lockPath.c_str(), kLockFileFlags | O_CREAT, 0666));
    struct stat opened {};
    if (file.IsOpen()) {
      if (::fstat(file.Get(), &opened) != 0) return FileDescriptor();
      if (IsPlainFile(opened)) return file;
    } else if (errno != ELOOP && errno != ENXIO) {
      // ELOOP: a link; ENXIO: a socket. Anything else (a folder, no access) is refused.
      return FileDescriptor();
    }
    struct stat named;
    if (::lstat(lockPath.c_str(), &named) != 0) {
      if (errno == ENOENT) continue;
      return FileDescriptor();
    }
    if (S_ISDIR(named.st_mode)) {
      errno = EISDIR;
      return FileDescriptor();
    }
    // Replaced since it was opened: look again rather than remove what is there now.
    if (file.IsOpen() && !SameFile(named, opened)) continue;
    if (::unlink(lockPath.c_str()) != 0 && errno != ENOENT) return FileDescriptor();
  }
  errno = EAGAIN;
  return FileDescriptor();
}

bool WaitForLock(int descriptor, std::chrono::steady_clock::time_point deadline) {
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  const int descriptor = std::exchange(descriptor_, -1);
  return descriptor >= 0 && ::close(descriptor) == 0;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

CookieFileLock::CookieFileLock(const std::filesystem::path& lockPath, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    file_ = OpenLockFile(lockPath);
    if (!file_.IsOpen() || !WaitForLock(file_.Get(), deadline)) return;
    // A process that replaced the name while this one waited holds the lock of the new
    // file: only the file the name still stands for is the lock.
    struct stat locked;
    struct stat named;
    if (::fstat(file_.Get(), &locked) == 0 && ::lstat(lockPath.c_str(), &named) == 0 && SameFile(locked, named) &&
        IsPlainFile(named)) {
      held_ = true;
      return;
    }
    file_.Close();
  }
  errno = EAGAIN;
}

uint64_t CookieFileLock::SaveCount() const { return ReadSaveCount(file_.Get()); }

void CookieFileLock::SetSaveCount(uint64_t count) const {
  char digits[kSaveCountDigits + 2];
  const int length = std::snprintf(digits, sizeof digits, "%020llu\n", static_cast<unsigned long long>(count));
  if (length > 0) (void)!::pwrite(file_.Get(), digits, static_cast<size_t>(length), 0);
}

uint64_t PeekSaveCount(const std::filesystem::path& lockPath) {
  const FileDescriptor lock(::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status;
  if (!lock.IsOpen() || ::fstat(lock.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return ReadSaveCount(lock.Get());
}

}  // namespace pelo
