#pragma once
// What objects need of the instance's cookie store: keeping a text under an application
// ID and a data ID, and reading it back.

#include <optional>
#include <string>

namespace pelo {

class CookieStore {
 public:
  virtual ~CookieStore() = default;
  // Keeps the text as the cookie's value; a missing or empty ID stores nothing.
  virtual void StoreCookie(const char* applicationID, const char* dataID, std::string text) = 0;
  // The cookie's text, or nothing when there is no such cookie or it has no data.
  virtual std::optional<std::string> ReadCookie(const char* applicationID, const char* dataID) = 0;
  virtual void Save() = 0;
};

}  // namespace pelo
