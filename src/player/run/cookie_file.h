#pragma once
// The shared cookie file of a preferences folder, written and read as another process
// would: under the lock beside it, the whole file at once (a new file renamed over the
// old), and with the count of saves in the lock file moved on, so that every store sees
// a new version. Also the lock held as another process's save holds it, and the copies
// of damaged files that saves set aside.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cookies/cookie_file_lock.h"

namespace pelo::player {

// Writes the file with exactly these bytes, or deletes it for nothing; creates the folder
// when it is missing. Under `held` when the caller holds the lock already. An error
// message when it cannot.
std::optional<std::string> WriteCookieFile(const std::filesystem::path& folder, std::optional<std::string_view> text,
                                           const CookieFileLock* held = nullptr);

// The file's bytes; nothing when there is no file; a message when it cannot be read or
// is larger than any store reads.
struct CookieFileTooLarge {
  uint64_t size = 0;
};
using CookieFileRead = std::variant<std::optional<std::string>, CookieFileTooLarge, std::string>;
CookieFileRead ReadCookieFile(const std::filesystem::path& folder);

// The copies set aside in the folder, in the order of their numbers, read as the file is.
std::vector<std::pair<int, CookieFileRead>> ReadSetAsideCookieFiles(const std::filesystem::path& folder);

// The lock beside the cookie file, held until the object goes, as a save of another
// process holds it; creates the folder when it is missing. An error message when it
// cannot be had.
std::variant<std::unique_ptr<CookieFileLock>, std::string> HoldCookieLock(const std::filesystem::path& folder);

}  // namespace pelo::player
