#pragma once
// The cookie store kept in one file in the preferences folder, shared by every instance
// of every process. Each store reads the file lazily, merges what others wrote, and
// writes the whole document back under a lock beside the file, so that what any process
// wrote survives the others' saves.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "cookies/cookie_document.h"
#include "host/system.h"
#include "objects/cookie_store.h"

namespace pelo {

class CookieFileLock;

// What tells one version of the cookie file from another: its identity, its size and
// its modification time to the nanosecond.
struct CookieFileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const CookieFileStamp&) const = default;
};

class SharedCookieStore final : public CookieStore {
 public:
  // The name other hosts give the file too, so that each reads the others' files.
  static constexpr std::string_view kFileName = "KRO_TAVE_Cookies.txt";
  // Held while a save reloads and replaces the file; it also counts the saves.
  static constexpr std::string_view kLockFileName = "KRO_TAVE_Cookies.txt.lock";
  // A save writes here and renames it over the file once it is complete.
  static constexpr std::string_view kNewFileName = "KRO_TAVE_Cookies.txt.new";
  // A file that is no cookie document is kept as this name followed by ".1", ".2", ...
  // when a save replaces it, at most kMaxSetAsideCopies of them. The first ones are kept
  // longest: at the bound the newest copy gives way to the next.
  static constexpr std::string_view kSetAsideFileName = "KRO_TAVE_Cookies.txt.unreadable";
  static constexpr int kMaxSetAsideCopies = 10;

  // A file read larger than this costs the store its oldest containers, until its
  // document fits in this again.
  static constexpr uint64_t kTrimSize = 1'024'000;
  // A file larger than this is not read, and a save never writes one.
  static constexpr uint64_t kMaxFileSize = 64u << 20;
  // What a store holds, counted as the bytes of the document it writes: a cookie that
  // would take it past this is refused, so that every save can write what it holds.
  static constexpr uint64_t kMemoryBudget = kMaxFileSize;
  // The file is looked at no more often than this, in ticks, outside saves.
  static constexpr uint32_t kReloadInterval = 600;
  // How long a save waits for another process's save to end; then it keeps its cookies
  // for the next save.
  static constexpr std::chrono::milliseconds kLockPatience{200};
  // The last save of a store (as it is freed, after the instance's close) has no next
  // one: it waits longer, while other processes' saves hold the lock one after another.
  static constexpr std::chrono::milliseconds kLastSavePatience{2000};

  // folder is the preferences folder; it is created at the first save that needs it.
  SharedCookieStore(host::Clock& clock, std::filesystem::path folder);
  // Saves, then frees everything.
  ~SharedCookieStore() override;
  SharedCookieStore(const SharedCookieStore&) = delete;
  SharedCookieStore& operator=(const SharedCookieStore&) = delete;

  bool Reload() override;
  // Reload, when the file has not been read yet or the last look is over 600 ticks old.
  void ReloadIfStale();
  CookieError Save() override { return SaveWithin(kLockPatience); }
  CookieError StoreCookie(const char* applicationID, const char* dataID, std::string text) override;
  std::optional<std::string> ReadCookie(const char* applicationID, const char* dataID) override;
  uint32_t GetCookieWriteTime(const char* applicationID, const char* dataID) override;
  // Null stands for every application.
  std::string WriteCookieDocument(const char* applicationID) override;
  bool ReadCookieDocument(std::string_view document, const char* applicationID) override;

  const std::filesystem::path& FilePath() const { return filePath_; }
  // The copy set aside under that number, from 1 to kMaxSetAsideCopies.
  static std::filesystem::path SetAsidePath(const std::filesystem::path& folder, int number);
  // What the store holds: the size of the document that WriteCookieDocument(nullptr) writes.
  uint64_t HeldSize() const { return heldSize_; }

 private:
  struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  template <typename Value>
  using StringIndex = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

  // A container with its data ID index, what it takes in the document, and what this
  // store did to it since it last wrote the file.
  struct HeldContainer {
    SCookieContainer container;
    StringIndex<size_t> cookieIndex;  // data ID -> position in container.cookies
    uint64_t cookiesSize = 0;         // its cookies' lines in the document
    uint64_t size = 0;                // the whole container in the document
    bool stored = false;              // a cookie was stored
    bool read = false;                // a cookie was read (its read time moved)
    bool replaced = false;            // taken whole from a track document
  };
  using Containers = std::list<HeldContainer>;

  enum class MergeRule {
    kFromFile,  // what the store did not change takes the file's version
    kReplace,   // the incoming container takes the place of the store's
  };

  // What a look at the file found.
  enum class FileLook {
    kMissing,     // no file
    kUnchanged,   // read, and nothing of the store changed
    kChanged,     // read, and the store changed
    kDamaged,     // a file no store reads: it is set aside before it is replaced
    kUnreadable,  // it could not be read now; the next look tries again
  };

  FileLook ReloadFile(const CookieFileLock* lock);
  bool MergeContainer(SCookieContainer incoming, MergeRule rule);
  bool MergeStoredCookies(HeldContainer& held, const SCookieContainer& incoming);
  // Removes the oldest containers until the document fits in `size`; true when any went.
  bool PruneCookies(uint64_t size);
  HeldContainer& Append(SCookieContainer container);
  void Replace(Containers::iterator position, SCookieContainer container);
  void Remove(Containers::iterator position);
  // After a change of the container's cookies (Recount) or of its times (Account), what
  // it takes in the document.
  void Recount(HeldContainer& held);
  void Account(HeldContainer& held);
  void ForgetWhatWasDoneSinceSave();
  bool SetAsideDamagedFile() const;
  std::optional<CookieFileStamp> WriteDocumentToFile() const;
  HeldContainer* FindContainer(std::string_view applicationID);
  static void IndexCookies(HeldContainer& held);
  static SCookie* FindCookie(HeldContainer& held, std::string_view dataID);

  host::Clock& clock_;
  std::filesystem::path folder_;
  std::filesystem::path filePath_;

  uint32_t lastReloadTick_ = 0;
  std::optional<CookieFileStamp> fileStamp_;  // the version last read or written
  uint64_t seenSaveCount_ = 0;                // the lock file's count of saves at that version
  bool fileDamaged_ = false;                  // that version is no cookie document
  bool loaded_ = false;
  bool changed_ = false;  // stored or trimmed since the last save

  CookieError SaveWithin(std::chrono::milliseconds patience);
  bool read_ = false;     // read since the last save
  uint64_t heldSize_ = kCookieDocumentFrameSize;

  Containers containers_;  // in order of arrival, the order of the file
  StringIndex<Containers::iterator> containerIndex_;
};

}  // namespace pelo
