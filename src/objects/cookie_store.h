#pragma once
// What objects and commands need of the instance's cookie store: small texts filed under
// an application ID and a data ID that outlive the movie, and copies of one application's
// cookies in a text track. The store behind it lives with the classes; objects reach it
// through their context.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelo {

// Why a store or a save did not do what it was asked; every failure keeps what the store
// held, so that the next save tries again.
enum class CookieError {
  kNone,
  kBadCookies,       // an ID that is no element name: it could never be read back
  kNotEnoughMemory,  // the cookie would take the store past its budget
  kFileBusy,         // another process's save holds the cookie file's lock
  kFileUnreadable,   // the cookie file is there but cannot be read now: it is not replaced
  kFileUnwritable,   // the folder, the lock file or the new file cannot be made or written
};

// The error text that a command reports for it ("Bad Cookies", "Not enough memory", ...).
std::string_view CookieErrorText(CookieError error);

class CookieStore {
 public:
  virtual ~CookieStore() = default;

  // Merges what other instances wrote since the last read; true when the store changed.
  virtual bool Reload() = 0;
  // Writes the store back when a cookie was stored, trimmed or read since the last save;
  // what kept it from writing, when something did.
  virtual CookieError Save() = 0;
  // Keeps the text as the cookie's value; a missing or empty ID stores nothing and is no
  // error.
  virtual CookieError StoreCookie(const char* applicationID, const char* dataID, std::string text) = 0;
  // The cookie's text, or nothing when there is no such cookie.
  virtual std::optional<std::string> ReadCookie(const char* applicationID, const char* dataID) = 0;
  // The cookie's write time, or its application's with no data ID; 0 when there is none.
  virtual uint32_t GetCookieWriteTime(const char* applicationID, const char* dataID) = 0;

  // The cookie document of one application, as a text track sample carries it, and back.
  // Reading replaces that application's cookies whatever their times.
  virtual std::string WriteCookieDocument(const char* applicationID) = 0;
  virtual bool ReadCookieDocument(std::string_view document, const char* applicationID) = 0;
};

}  // namespace pelo
