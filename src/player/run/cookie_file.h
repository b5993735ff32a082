#pragma once
// The shared cookie file of a preferences folder, written and read as another process
// would: under the lock beside it, the whole file at once (a new file renamed over the
// old), and with the count of saves in the lock file moved on, so that every store sees
// a new version.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pelo::player {

// Writes the file with exactly these bytes, or deletes it for nothing; creates the folder
// when it is missing. An error message when it cannot.
std::optional<std::string> WriteCookieFile(const std::filesystem::path& folder, std::optional<std::string_view> text);

// The file's bytes; nothing when there is no file; a message when it cannot be read or
// is larger than any store reads.
struct CookieFileTooLarge {
  uint64_t size = 0;
};
std::variant<std::optional<std::string>, CookieFileTooLarge, std::string> ReadCookieFile(
    const std::filesystem::path& folder);

}  // namespace pelo::player
