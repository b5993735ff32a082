#include "cookies/shared_cookie_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "cookies/cookie_file_lock.h"

namespace pelo {

namespace {

// How long a save waits for another's to end before it gives up until the next save.
constexpr auto kLockPatience = std::chrono::seconds(5);

constexpr size_t kReadChunk = 1 << 16;

CookieFileStamp StampOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
          static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
          static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

struct FileContent {
  CookieFileStamp stamp;
  std::optional<std::string> bytes;  // nothing: there is a file, but it cannot be read
};

// Nothing when the file has gone. Anything but a plain file of at most limit bytes
// cannot be read. The stamp is taken from the descriptor the bytes come from, so that
// both describe the same version.
std::optional<FileContent> ReadCookieFile(const std::filesystem::path& path, const struct stat& status,
                                          uint64_t limit) {
  FileContent content{StampOf(status), std::nullopt};
  if (!S_ISREG(status.st_mode)) return content;
  // Non-blocking, should the name have become a pipe since it was looked at.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) {
    if (IsMissing(errno)) return std::nullopt;
    return content;
  }
  struct stat opened;
  if (::fstat(file.Get(), &opened) != 0) return content;
  content.stamp = StampOf(opened);
  if (!S_ISREG(opened.st_mode) || static_cast<uint64_t>(opened.st_size) > limit) return content;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(opened.st_size));
  for (;;) {
    const size_t have = bytes.size();
    bytes.resize(have + kReadChunk);
    const ssize_t count = ::read(file.Get(), bytes.data() + have, kReadChunk);
    bytes.resize(have + static_cast<size_t>(std::max<ssize_t>(count, 0)));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return content;
    if (count == 0) break;
    // It grew while being read.
    if (bytes.size() > limit) return content;
  }
  content.bytes = std::move(bytes);
  return content;
}

}  // namespace

SharedCookieStore::SharedCookieStore(host::Clock& clock, std::filesystem::path folder)
    : clock_(clock), folder_(std::move(folder)), filePath_(folder_ / kFileName) {}

SharedCookieStore::~SharedCookieStore() { Save(); }

bool SharedCookieStore::Reload() { return ReloadFile(nullptr); }

void SharedCookieStore::ReloadIfStale() {
  const uint32_t now = clock_.Ticks();
  // Unsigned, so that the interval is right across the tick count wrapping around.
  if (loaded_ && now - lastReloadTick_ <= kReloadInterval) return;
  Reload();
  lastReloadTick_ = now;
}

// With the lock held the count of saves is exact and joins the stamp; without it the
// count is read before the file, so that what was read is never older than the count.
bool SharedCookieStore::ReloadFile(const CookieFileLock* lock) {
  struct stat status;
  if (::stat(filePath_.c_str(), &status) != 0) return false;
  const bool sameVersion = fileStamp_ == StampOf(status) && (!lock || lock->SaveCount() == seenSaveCount_);
  if (sameVersion) {
    loaded_ = true;
    return false;
  }
  const uint64_t saveCount = lock ? lock->SaveCount() : PeekSaveCount(folder_ / kLockFileName);
  std::optional<FileContent> content = ReadCookieFile(filePath_, status, kMaxFileSize);
  if (!content) return false;
  fileStamp_ = content->stamp;
  seenSaveCount_ = saveCount;
  loaded_ = true;
  std::optional<std::vector<SCookieContainer>> containers;
  if (content->bytes) containers = ParseCookieDocument(*content->bytes, nullptr);
  // An empty file is an empty store; anything else that does not parse is kept aside
  // by the next save rather than written over.
  fileUnreadable_ = !containers && !(content->bytes && content->bytes->empty());
  if (!containers) return false;
  bool changed = false;
  for (SCookieContainer& container : *containers) {
    changed |= MergeContainer(std::move(container), MergeRule::kFromFile);
  }
  if (content->bytes->size() > kTrimSize) changed |= PruneCookies(content->bytes->size() - kTrimSize);
  return changed;
}

// Write times have one-second resolution and cannot order two saves: what decides is
// whether this store changed the container since it last wrote the file.
bool SharedCookieStore::MergeContainer(SCookieContainer incoming, MergeRule rule) {
  const auto found = containerIndex_.find(incoming.name);
  if (found == containerIndex_.end()) {
    Append(std::move(incoming)).replaced = rule == MergeRule::kReplace;
    return true;
  }
  HeldContainer& held = *found->second;
  if (rule == MergeRule::kReplace) {
    Replace(found->second, std::move(incoming));
    held.replaced = true;
    return true;
  }
  if (held.replaced) return false;
  if (held.stored) return MergeStoredCookies(held, incoming);
  // A read alone changes nothing of the container but its read time, which stays.
  if (held.read) incoming.readTime = std::max(incoming.readTime, held.container.readTime);
  if (SameContent(held.container, incoming)) return false;
  Replace(found->second, std::move(incoming));
  return true;
}

// The cookies this store stored stay; every other cookie takes the file's version, so
// that another process's cookies in the same container survive this store's save.
bool SharedCookieStore::MergeStoredCookies(HeldContainer& held, const SCookieContainer& incoming) {
  SCookieContainer& ours = held.container;
  bool changed = false;
  for (const SCookie& theirs : incoming.cookies) {
    SCookie* cookie = FindCookie(held, theirs.name);
    if (!cookie) {
      held.cookieIndex.emplace(theirs.name, ours.cookies.size());
      ours.cookies.push_back(theirs);
      ours.cookies.back().storedSinceSave = false;
      changed = true;
    } else if (!cookie->storedSinceSave && (cookie->data != theirs.data || cookie->writeTime != theirs.writeTime)) {
      cookie->data = theirs.data;
      cookie->writeTime = theirs.writeTime;
      changed = true;
    }
  }
  const auto takeLater = [&changed](uint32_t& time, uint32_t theirs) {
    if (theirs <= time) return;
    time = theirs;
    changed = true;
  };
  takeLater(ours.writeTime, incoming.writeTime);
  takeLater(ours.readTime, incoming.readTime);
  return changed;
}

// Oldest first, by the earlier of each container's write and read times; of equally old
// containers the first in the file's order goes first.
bool SharedCookieStore::PruneCookies(uint64_t excess) {
  std::vector<Containers::iterator> byAge;
  byAge.reserve(containerIndex_.size());
  for (auto position = containers_.begin(); position != containers_.end(); ++position) byAge.push_back(position);
  const auto oldestTime = [](Containers::iterator held) {
    return std::min(held->container.writeTime, held->container.readTime);
  };
  std::stable_sort(byAge.begin(), byAge.end(),
                   [&](auto a, auto b) { return oldestTime(a) < oldestTime(b); });
  bool removedAny = false;
  for (const Containers::iterator held : byAge) {
    if (excess == 0) break;
    changed_ = true;
    removedAny = true;
    uint64_t removed = held->container.name.size();
    for (const SCookie& cookie : held->container.cookies) removed += cookie.name.size() + cookie.data.size();
    excess -= std::min(excess, removed);
    containerIndex_.erase(held->container.name);
    containers_.erase(held);
  }
  return removedAny;
}

SharedCookieStore::HeldContainer& SharedCookieStore::Append(SCookieContainer container) {
  HeldContainer& held = containers_.emplace_back();
  held.container = std::move(container);
  IndexCookies(held);
  containerIndex_.emplace(held.container.name, std::prev(containers_.end()));
  return held;
}

// The new version goes to the end, as a container that arrives does. What this store did
// to the old one is forgotten, but for a read, whose read time the caller has carried over.
void SharedCookieStore::Replace(Containers::iterator position, SCookieContainer container) {
  HeldContainer& held = *position;
  held.container = std::move(container);
  held.stored = false;
  held.replaced = false;
  IndexCookies(held);
  containers_.splice(containers_.end(), containers_, position);
}

void SharedCookieStore::IndexCookies(HeldContainer& held) {
  held.cookieIndex.clear();
  held.cookieIndex.reserve(held.container.cookies.size());
  for (size_t k = 0; k < held.container.cookies.size(); ++k) {
    held.cookieIndex.emplace(held.container.cookies[k].name, k);
  }
}

SCookie* SharedCookieStore::FindCookie(HeldContainer& held, std::string_view dataID) {
  const auto found = held.cookieIndex.find(dataID);
  return found == held.cookieIndex.end() ? nullptr : &held.container.cookies[found->second];
}

SharedCookieStore::HeldContainer* SharedCookieStore::FindContainer(std::string_view applicationID) {
  const auto found = containerIndex_.find(applicationID);
  return found == containerIndex_.end() ? nullptr : &*found->second;
}

void SharedCookieStore::ForgetWhatWasDoneSinceSave() {
  for (HeldContainer& held : containers_) {
    if (held.stored) {
      for (SCookie& cookie : held.container.cookies) cookie.storedSinceSave = false;
    }
    held.stored = held.read = held.replaced = false;
  }
}

void SharedCookieStore::Save() {
  if (!changed_ && !read_) return;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) return;
  const CookieFileLock lock(folder_ / kLockFileName, kLockPatience);
  if (!lock.Held()) return;
  ReloadFile(&lock);
  std::string document = WriteCookieDocument(nullptr);
  if (document.size() > kMaxFileSize) {
    // Never write a file that no store would read.
    PruneCookies(document.size() - kTrimSize);
    document = WriteCookieDocument(nullptr);
  }
  if (fileUnreadable_ && !SetAsideUnreadableFile()) return;
  const std::optional<CookieFileStamp> stamp = WriteFileWhole(document);
  if (!stamp) return;
  seenSaveCount_ = lock.SaveCount() + 1;
  lock.SetSaveCount(seenSaveCount_);
  fileStamp_ = stamp;
  fileUnreadable_ = false;
  loaded_ = true;
  changed_ = false;
  read_ = false;
  ForgetWhatWasDoneSinceSave();
}

bool SharedCookieStore::SetAsideUnreadableFile() const {
  const std::filesystem::path aside = folder_ / kUnreadableFileName;
  return ::rename(filePath_.c_str(), aside.c_str()) == 0 || IsMissing(errno);
}

// The old file stays whole until the new one is complete on disk and renamed over it.
std::optional<CookieFileStamp> SharedCookieStore::WriteFileWhole(std::string_view document) const {
  const std::filesystem::path newPath = folder_ / kNewFileName;
  // Whatever an interrupted save left there.
  ::unlink(newPath.c_str());
  FileDescriptor file(::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.IsOpen()) return std::nullopt;
  struct stat status;
  const bool written = WriteAll(file.Get(), document) && ::fsync(file.Get()) == 0 && ::fstat(file.Get(), &status) == 0;
  const bool closed = file.Close();
  if (!written || !closed || ::rename(newPath.c_str(), filePath_.c_str()) != 0) {
    ::unlink(newPath.c_str());
    return std::nullopt;
  }
  return StampOf(status);
}

void SharedCookieStore::StoreCookie(const char* applicationID, const char* dataID, std::string text) {
  ReloadIfStale();
  // What could not be read back as it was given is not stored at all.
  if (!applicationID || !dataID || !IsWritableApplicationID(applicationID) || !IsWritableDataID(dataID) ||
      !IsWritableCookieData(text))
    return;
  const uint32_t now = clock_.SecondsSince1904();
  HeldContainer* held = FindContainer(applicationID);
  if (!held) {
    held = &Append(SCookieContainer{applicationID, now, now, {}});
  }
  if (SCookie* cookie = FindCookie(*held, dataID)) {
    cookie->data = std::move(text);
    cookie->writeTime = now;
    cookie->storedSinceSave = true;
  } else {
    held->cookieIndex.emplace(dataID, held->container.cookies.size());
    held->container.cookies.push_back(SCookie{dataID, std::move(text), now, true});
  }
  held->container.writeTime = now;
  held->stored = true;
  changed_ = true;
}

std::optional<std::string> SharedCookieStore::ReadCookie(const char* applicationID, const char* dataID) {
  if (!applicationID || !dataID) return std::nullopt;
  ReloadIfStale();
  HeldContainer* held = FindContainer(applicationID);
  if (!held) return std::nullopt;
  const SCookie* cookie = FindCookie(*held, dataID);
  if (!cookie) return std::nullopt;
  held->container.readTime = clock_.SecondsSince1904();
  held->read = true;
  read_ = true;
  return cookie->data;
}

uint32_t SharedCookieStore::GetCookieWriteTime(const char* applicationID, const char* dataID) {
  if (!applicationID) return 0;
  ReloadIfStale();
  HeldContainer* held = FindContainer(applicationID);
  if (!held) return 0;
  if (!dataID || !*dataID) return held->container.writeTime;
  const SCookie* cookie = FindCookie(*held, dataID);
  return cookie ? cookie->writeTime : 0;
}

std::string SharedCookieStore::WriteCookieDocument(const char* applicationID) {
  std::string document(kCookieDocumentOpening);
  if (applicationID) {
    if (const HeldContainer* held = FindContainer(applicationID)) AppendCookieContainer(document, held->container);
  } else {
    // The last whole document is a good guess at this one's size.
    document.reserve(lastDocumentSize_ + lastDocumentSize_ / 8);
    for (const HeldContainer& held : containers_) AppendCookieContainer(document, held.container);
  }
  document += kCookieDocumentClosing;
  if (!applicationID) lastDocumentSize_ = document.size();
  return document;
}

// The track's containers replace the store's whatever their times, and win over the
// file's at the next save, which this does not ask for by itself.
bool SharedCookieStore::ReadCookieDocument(std::string_view document, const char* applicationID) {
  std::optional<std::vector<SCookieContainer>> containers = ParseCookieDocument(document, applicationID);
  if (!containers) return false;
  bool changed = false;
  for (SCookieContainer& container : *containers) {
    changed |= MergeContainer(std::move(container), MergeRule::kReplace);
  }
  return changed;
}

}  // namespace pelo
