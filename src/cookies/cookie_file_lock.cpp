#include "cookies/cookie_file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

uint64_t ReadSaveCount(int descriptor) {
  char digits[kSaveCountDigits];
  const ssize_t count = ::pread(descriptor, digits, sizeof digits, 0);
  uint64_t value = 0;
  for (ssize_t k = 0; k < count && digits[k] >= '0' && digits[k] <= '9'; ++k) {
    value = value * 10 + static_cast<uint64_t>(digits[k] - '0');
  }
  return value;
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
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

CookieFileLock::CookieFileLock(const std::filesystem::path& lockPath, std::chrono::milliseconds patience)
    : file_(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
  if (!file_.IsOpen()) return;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (::flock(file_.Get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestLockPause);
  }
}

uint64_t CookieFileLock::SaveCount() const { return ReadSaveCount(file_.Get()); }

void CookieFileLock::SetSaveCount(uint64_t count) const {
  char digits[kSaveCountDigits + 2];
  const int length = std::snprintf(digits, sizeof digits, "%020llu\n", static_cast<unsigned long long>(count));
  if (length > 0) (void)!::pwrite(file_.Get(), digits, static_cast<size_t>(length), 0);
}

uint64_t PeekSaveCount(const std::filesystem::path& lockPath) {
  const FileDescriptor lock(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
  return lock.IsOpen() ? ReadSaveCount(lock.Get()) : 0;
}

}  // namespace pelo
