#include "cookies/shared_cookie_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "cookies/cookie_file_lock.h"

namespace pelo {

namespace {

constexpr size_t kReadChunk = 1 << 16;

CookieFileStamp StampOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
          static_cast<int64_t>(status.st_size), static_cast<int64_t>(status.st_mtim.tv_sec),
          static_cast<int64_t>(status.st_mtim.tv_nsec)};
}

bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// A file is damaged when no store would ever read it: not a plain file, larger than any
// store reads, or (found by the caller) not a cookie document. A file that could not be
// opened or read now (no access, no descriptors left, an I/O error) is not: it may well
// hold every other application's cookies.
enum class FileState { kMissing, kRead, kDamaged, kUnreadable };

struct FileContent {
  FileState state = FileState::kMissing;
  CookieFileStamp stamp;
  std::string bytes;
};

// The stamp is taken from the descriptor the bytes come from, so that both describe the
// same version.
FileContent ReadCookieFile(const std::filesystem::path& path, const struct stat& status, uint64_t limit) {
  FileContent content{FileState::kDamaged, StampOf(status), {}};
  if (!S_ISREG(status.st_mode)) return content;
  // Non-blocking, should the name have become a pipe since it was looked at.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.IsOpen()) {
    content.state = IsMissing(errno) ? FileState::kMissing : FileState::kUnreadable;
    return content;
  }
  struct stat opened;
  if (::fstat(file.Get(), &opened) != 0) {
    content.state = FileState::kUnreadable;
    return content;
  }
  content.stamp = StampOf(opened);
  if (!S_ISREG(opened.st_mode) || static_cast<uint64_t>(opened.st_size) > limit) return content;
  std::string& bytes = content.bytes;
  bytes.reserve(static_cast<size_t>(opened.st_size));
  for (;;) {
    const size_t have = bytes.size();
    bytes.resize(have + kReadChunk);
    const ssize_t count = ::read(file.Get(), bytes.data() + have, kReadChunk);
    bytes.resize(have + static_cast<size_t>(std::max<ssize_t>(count, 0)));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      content.state = FileState::kUnreadable;
      return content;
    }
    if (count == 0) break;
    // It grew while being read.
    if (bytes.size() > limit) return content;
  }
  content.state = FileState::kRead;
  return content;
}

}  // namespace

SharedCookieStore::SharedCookieStore(host::Clock& clock, std::filesystem::path folder)
    : clock_(clock), folder_(std::move(folder)), filePath_(folder_ / kFileName) {}

SharedCookieStore::~SharedCookieStore() { SaveWithin(kLastSavePatience); }

std::filesystem::path SharedCookieStore::SetAsidePath(const std::filesystem::path& folder, int number) {
  return folder / (std::string(kSetAsideFileName) + "." + std::to_string(number));
}

bool SharedCookieStore::Reload() { return ReloadFile(nullptr) == FileLook::kChanged; }

void SharedCookieStore::ReloadIfStale() {
  const uint32_t now = clock_.Ticks();
  // Unsigned, so that the interval is right across the tick count wrapping around.
  if (loaded_ && now - lastReloadTick_ <= kReloadInterval) return;
  Reload();
  lastReloadTick_ = now;
}

// With the lock held the count of saves is exact and joins the stamp; without it the
// count is read before the file, so that what was read is never older than the count.
// A file that cannot be read now leaves the stamp as it was, so that the next look, and
// the next save above all, reads it again.
SharedCookieStore::FileLook SharedCookieStore::ReloadFile(const CookieFileLock* lock) {
  struct stat status;
  if (::stat(filePath_.c_str(), &status) != 0) {
    if (!IsMissing(errno)) return FileLook::kUnreadable;
    fileDamaged_ = false;
    return FileLook::kMissing;
  }
  const bool sameVersion = fileStamp_ == StampOf(status) && (!lock || lock->SaveCount() == seenSaveCount_);
  if (sameVersion) {
    loaded_ = true;
    return fileDamaged_ ? FileLook::kDamaged : FileLook::kUnchanged;
  }
  const uint64_t saveCount = lock ? lock->SaveCount() : PeekSaveCount(folder_ / kLockFileName);
  FileContent content = ReadCookieFile(filePath_, status, kMaxFileSize);
  if (content.state == FileState::kMissing) {
    fileDamaged_ = false;
    return FileLook::kMissing;
  }
  if (content.state == FileState::kUnreadable) return FileLook::kUnreadable;
  fileStamp_ = content.stamp;
  seenSaveCount_ = saveCount;
  loaded_ = true;
  std::optional<std::vector<SCookieContainer>> containers;
  if (content.state == FileState::kRead) containers = ParseCookieDocument(content.bytes, nullptr);
  // An empty file is an empty store.
  fileDamaged_ = !containers && !(content.state == FileState::kRead && content.bytes.empty());
  if (fileDamaged_) return FileLook::kDamaged;
  if (!containers) return FileLook::kUnchanged;
  bool changed = false;
  for (SCookieContainer& container : *containers) {
    changed |= MergeContainer(std::move(container), MergeRule::kFromFile);
  }
  // A large file is trimmed to what the document may hold; whatever the file, the store
  // never holds more than its budget for long.
  if (content.bytes.size() > kTrimSize) {
    changed |= PruneCookies(kTrimSize);
  } else if (heldSize_ > kMemoryBudget) {
    changed |= PruneCookies(kMemoryBudget);
  }
  return changed ? FileLook::kChanged : FileLook::kUnchanged;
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
  if (changed) Recount(held);
  return changed;
}

// Oldest first, by the earlier of each container's write and read times; of equally old
// containers the first in the file's order goes first. Each goes with all it takes in
// the document, and the pruning stops as soon as the rest fits.
bool SharedCookieStore::PruneCookies(uint64_t size) {
  if (heldSize_ <= size) return false;
  std::vector<Containers::iterator> byAge;
  byAge.reserve(containerIndex_.size());
  for (auto position = containers_.begin(); position != containers_.end(); ++position) byAge.push_back(position);
  const auto age = [](Containers::iterator held) {
    return std::min(held->container.writeTime, held->container.readTime);
  };
  std::stable_sort(byAge.begin(), byAge.end(), [&](auto a, auto b) { return age(a) < age(b); });
  for (const Containers::iterator held : byAge) {
    if (heldSize_ <= size) break;
    Remove(held);
  }
  changed_ = true;
  return true;
}

SharedCookieStore::HeldContainer& SharedCookieStore::Append(SCookieContainer container) {
  HeldContainer& held = containers_.emplace_back();
  held.container = std::move(container);
  IndexCookies(held);
  Recount(held);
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
  Recount(held);
  containers_.splice(containers_.end(), containers_, position);
}

void SharedCookieStore::Remove(Containers::iterator position) {
  heldSize_ -= position->size;
  containerIndex_.erase(position->container.name);
  containers_.erase(position);
}

void SharedCookieStore::Recount(HeldContainer& held) {
  held.cookiesSize = 0;
  for (const SCookie& cookie : held.container.cookies) held.cookiesSize += CookieLineSize(cookie);
  Account(held);
}

void SharedCookieStore::Account(HeldContainer& held) {
  const SCookieContainer& container = held.container;
  const uint64_t size = ContainerFrameSize(container.name, container.writeTime, container.readTime) + held.cookiesSize;
  heldSize_ = heldSize_ - held.size + size;
  held.size = size;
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

// Whatever stops a save keeps everything it was to write, flags included, so that the
// next save, or the one at close, writes it.
CookieError SharedCookieStore::SaveWithin(std::chrono::milliseconds patience) {
  if (!changed_ && !read_) return CookieError::kNone;
  try {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) return CookieError::kFileUnwritable;
    const CookieFileLock lock(folder_ / kLockFileName, patience);
    if (!lock.Opened()) return CookieError::kFileUnwritable;
    if (!lock.Held()) return CookieError::kFileBusy;
    const FileLook look = ReloadFile(&lock);
    if (look == FileLook::kUnreadable) return CookieError::kFileUnreadable;
    // Never write a file that no store would read.
    if (heldSize_ > kMaxFileSize) PruneCookies(kMaxFileSize);
    if (look == FileLook::kDamaged && !SetAsideDamagedFile()) return CookieError::kFileUnwritable;
    const std::optional<CookieFileStamp> stamp = WriteDocumentToFile();
    if (!stamp) return CookieError::kFileUnwritable;
    seenSaveCount_ = lock.SaveCount() + 1;
    lock.SetSaveCount(seenSaveCount_);
    fileStamp_ = stamp;
    fileDamaged_ = false;
    loaded_ = true;
    changed_ = false;
    read_ = false;
    ForgetWhatWasDoneSinceSave();
    return CookieError::kNone;
  } catch (const std::bad_alloc&) {
    return CookieError::kNotEnoughMemory;
  }
}

// The copies are numbered in the order they were made, after the highest number there.
// At the bound the newest copy is removed for the next, so that the first ones, the most
// likely to hold what was lost, are kept longest.
bool SharedCookieStore::SetAsideDamagedFile() const {
  int number = 1;
  for (int k = kMaxSetAsideCopies; k >= 1; --k) {
    struct stat status;
    if (::lstat(SetAsidePath(folder_, k).c_str(), &status) == 0 || !IsMissing(errno)) {
      number = std::min(k + 1, kMaxSetAsideCopies);
      break;
    }
  }
  const std::filesystem::path aside = SetAsidePath(folder_, number);
  std::error_code error;
  std::filesystem::remove(aside, error);
  if (error) return false;
  return ::rename(filePath_.c_str(), aside.c_str()) == 0 || IsMissing(errno);
}

// The old file stays whole until the new one is complete on disk and renamed over it.
// The document (what WriteCookieDocument makes) goes to the file a piece at a time as it
// is made, so that a large store is never held twice and its bytes are written while
// they are still in the cache. A new file that could not be finished is removed, also
// when memory runs out on the way.
std::optional<CookieFileStamp> SharedCookieStore::WriteDocumentToFile() const {
  constexpr size_t kPieceSize = size_t{1} << 20;
  const std::filesystem::path newPath = folder_ / kNewFileName;
  // Whatever an interrupted save left there.
  ::unlink(newPath.c_str());
  FileDescriptor file(::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.IsOpen()) return std::nullopt;
  bool written = true;
  try {
    std::string piece(kCookieDocumentOpening);
    piece.reserve(kPieceSize);
    for (const HeldContainer& held : containers_) {
      AppendCookieContainer(piece, held.container);
      if (piece.size() < kPieceSize) continue;
      written = WriteAll(file.Get(), piece);
      if (!written) break;
      piece.clear();
    }
    piece += kCookieDocumentClosing;
    written = written && WriteAll(file.Get(), piece);
  } catch (...) {
    file.Close();
    ::unlink(newPath.c_str());
    throw;
  }
  struct stat status;
  written = written && ::fsync(file.Get()) == 0 && ::fstat(file.Get(), &status) == 0;
  const bool closed = file.Close();
  if (!written || !closed || ::rename(newPath.c_str(), filePath_.c_str()) != 0) {
    ::unlink(newPath.c_str());
    return std::nullopt;
  }
  return StampOf(status);
}

// Any data is stored, line feeds and all, and read back as it was given for as long as
// this store holds it; the file gives its line ends back as carriage returns (see
// AppendCookieData). Only an ID that no element name can carry is refused.
CookieError SharedCookieStore::StoreCookie(const char* applicationID, const char* dataID, std::string text) {
  ReloadIfStale();
  if (!applicationID || !dataID || !*applicationID || !*dataID) return CookieError::kNone;
  if (!IsWritableApplicationID(applicationID) || !IsWritableDataID(dataID)) return CookieError::kBadCookies;
  const uint32_t now = clock_.SecondsSince1904();
  HeldContainer* held = FindContainer(applicationID);
  SCookie* cookie = held ? FindCookie(*held, dataID) : nullptr;
  SCookie incoming{dataID, std::move(text), now, true};
  const uint64_t line = CookieLineSize(incoming);
  // What the store would hold with the cookie; only a store that would grow past its
  // budget refuses it.
  const uint64_t cookiesSize = (held ? held->cookiesSize : 0) - (cookie ? CookieLineSize(*cookie) : 0) + line;
  const uint64_t frame = ContainerFrameSize(applicationID, now, held ? held->container.readTime : now);
  const uint64_t wouldHold = heldSize_ - (held ? held->size : 0) + frame + cookiesSize;
  if (wouldHold > kMemoryBudget && wouldHold > heldSize_) return CookieError::kNotEnoughMemory;
  if (!held) {
    held = &Append(SCookieContainer{applicationID, now, now, {}});
  }
  if (cookie) {
    *cookie = std::move(incoming);
  } else {
    held->cookieIndex.emplace(dataID, held->container.cookies.size());
    held->container.cookies.push_back(std::move(incoming));
  }
  held->container.writeTime = now;
  held->cookiesSize = cookiesSize;
  Account(*held);
  held->stored = true;
  changed_ = true;
  return CookieError::kNone;
}

std::optional<std::string> SharedCookieStore::ReadCookie(const char* applicationID, const char* dataID) {
  if (!applicationID || !dataID) return std::nullopt;
  ReloadIfStale();
  HeldContainer* held = FindContainer(applicationID);
  if (!held) return std::nullopt;
  const SCookie* cookie = FindCookie(*held, dataID);
  if (!cookie) return std::nullopt;
  held->container.readTime = clock_.SecondsSince1904();
  Account(*held);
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
    document.reserve(heldSize_);
    for (const HeldContainer& held : containers_) AppendCookieContainer(document, held.container);
  }
  document += kCookieDocumentClosing;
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
