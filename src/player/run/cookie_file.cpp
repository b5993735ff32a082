/*
 * Replaces, deletes and reads the shared cookie file of a folder. A write takes the lock, or uses
 * the caller's, fills a new file beside the old one, renames it into place and then raises the
 * save count in the lock file. Reads take no lock: they rely on the rename, which shows them
 * either the old file or the new one whole. Failures come back as messages built from errno, so
 * the message has to be made before any cleanup call can change it.
 */
#include "player/run/cookie_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "cookies/cookie_file_lock.h"
#include "cookies/shared_cookie_store.h"

namespace pelo::player {

namespace {

constexpr auto kLockPatience = std::chrono::seconds(2);

std::string Reason(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> WriteCookieFile(const std::filesystem::path& folder, std::optional<std::string_view> text,
                                           const CookieFileLock* held) {
  // As a store saves: under the lock, counted as one more save.
  std::unique_ptr<CookieFileLock> own;
  // A caller that already holds the lock must pass it in, and it must be the lock of this same
  // folder, which is not checked here. A lock taken here lives in own until the function returns,
  // so it also covers the change of the save count.
  if (!held) {
    auto lock = HoldCookieLock(folder);
    if (auto* reason = std::get_if<std::string>(&lock)) return std::move(*reason);
    own = std::move(std::get<std::unique_ptr<CookieFileLock>>(lock));
  }
  const CookieFileLock& lock = held ? *held : *own;
  const std::filesystem::path file = folder / SharedCookieStore::kFileName;
  if (!text) {
    // A file that is already missing counts as deleted, and the save count still moves on.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Reason("cannot delete the cookie file");
    lock.SetSaveCount(lock.SaveCount() + 1);
    return std::nullopt;
  }
  const std::filesystem::path written = folder / SharedCookieStore::kNewFileName;
  ::unlink(written.c_str());
  {
    // O_EXCL insists on a file created by this call, which is why a leftover from an interrupted
    // write is unlinked first. The inner block ends the descriptor's life before the rename.
    FileDescriptor out(::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.IsOpen()) return Reason("cannot write the cookie file");
    if (!WriteAll(out.Get(), *text)) {
      // The message is made before the unlink, which could overwrite errno.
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
  // Raised only once the new file is in place, so a failed write leaves both the old file and the
  // count untouched.
  lock.SetSaveCount(lock.SaveCount() + 1);
  return std::nullopt;
}

namespace {

CookieFileRead ReadFileAt(const std::filesystem::path& file, const std::string& what) {
  // Non-blocking: a pipe put there must not stop the run.
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!in.IsOpen()) {
    // An empty optional means that there is no file, which is not an error.
    if (errno == ENOENT) return std::optional<std::string>();
    return Reason("cannot read " + what);
  }
  struct stat status {};
  // The open descriptor is examined, not the path, so the type and size belong to the very file
  // that is read below.
  if (::fstat(in.Get(), &status) != 0) return Reason("cannot read " + what);
  if (!S_ISREG(status.st_mode)) return what + " is not a plain file";
  if (static_cast<uint64_t>(status.st_size) > SharedCookieStore::kMaxFileSize)
    return CookieFileTooLarge{static_cast<uint64_t>(status.st_size)};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t count = ::read(in.Get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Reason("cannot read " + what);
    if (count == 0) break;
    bytes.append(buffer, static_cast<size_t>(count));
    // It grew while being read.
    if (bytes.size() > SharedCookieStore::kMaxFileSize) return CookieFileTooLarge{bytes.size()};
  }
  // The optional is spelled out because a bare string would select the variant's last alternative,
  // the error message.
  return std::optional<std::string>(std::move(bytes));
}

}  // namespace

CookieFileRead ReadCookieFile(const std::filesystem::path& folder) {
  return ReadFileAt(folder / SharedCookieStore::kFileName, "the cookie file");
}

std::vector<std::pair<int, CookieFileRead>> ReadSetAsideCookieFiles(const std::filesystem::path& folder) {
  std::vector<std::pair<int, CookieFileRead>> copies;
  for (int number = 1; number <= SharedCookieStore::kMaxSetAsideCopies; ++number) {
    CookieFileRead read =
        ReadFileAt(SharedCookieStore::SetAsidePath(folder, number), "cookie file copy " + std::to_string(number));
    const auto* bytes = std::get_if<std::optional<std::string>>(&read);
    // Only missing copies are skipped; unreadable and oversized ones stay in the list. Numbers may
    // therefore have gaps: with copies 1 and 3 present, the result holds 1 and 3.
    if (!bytes || *bytes) copies.emplace_back(number, std::move(read));
  }
  return copies;
}

std::variant<std::unique_ptr<CookieFileLock>, std::string> HoldCookieLock(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return "cannot make " + folder.string() + ": " + error.message();
  auto lock = std::make_unique<CookieFileLock>(folder / SharedCookieStore::kLockFileName, kLockPatience);
  if (!lock->Opened()) return Reason("cannot open the cookie lock file");
  if (!lock->Held()) return std::string("the cookie file stays locked by another process");
  return lock;
}

}  // namespace pelo::player
