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

class CookieStore {
 public:
  virtual ~CookieStore() = default;

  // Merges what other instances wrote since the last read; true when the store changed.
  virtual bool Reload() = 0;
  // Writes the store back when a cookie was stored, trimmed or read since the last save.
  virtual void Save() = 0;
  // Keeps the text as the cookie's value; a missing or empty ID stores nothing.
  virtual void StoreCookie(const char* applicationID, const char* dataID, std::string text) = 0;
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
