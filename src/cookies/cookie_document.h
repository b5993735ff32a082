#pragma once
// The cookie document: the text the cookie file holds, and what a movie's text track
// carries for one application. Its records, how they are written, and how they are read
// back with the storage text parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelo {

struct SCookie {
  std::string name;  // the data ID
  std::string data;
  uint32_t writeTime = 0;
  // Not part of the document: the store's mark for a cookie it stored itself since it
  // last wrote the file, which wins over the file's copy when the two meet.
  bool storedSinceSave = false;
};

// The cookies of one application ID, in the order they arrived.
struct SCookieContainer {
  std::string name;  // the application ID
  uint32_t writeTime = 0;
  uint32_t readTime = 0;
  std::vector<SCookie> cookies;
};

bool SameContent(const SCookieContainer& a, const SCookieContainer& b);

inline constexpr std::string_view kCookieDocumentOpening = "<KRO_Cookies>";
inline constexpr std::string_view kCookieDocumentClosing = "</KRO_Cookies>";

// IDs become element names, which have no escapes: an ID is written only when it is a
// run of name bytes, and a data ID also must not be one of the container's time elements.
bool IsWritableApplicationID(std::string_view id);
bool IsWritableDataID(std::string_view id);
// Everything but a line feed reads back as written; the parser turns line feeds into
// carriage returns or drops them.
bool IsWritableCookieData(std::string_view data);

// Appends the container with its times and cookies, each on its own line.
void AppendCookieContainer(std::string& document, const SCookieContainer& container);

// The data as it stands between <data> and </data>. '&' is always escaped. Markup is
// kept as it is, the way object storage texts have always been filed, when it reads back
// as text in that element; otherwise every '<' is escaped as well.
void AppendCookieData(std::string& document, std::string_view data);

// The containers of a document in document order, those without cookies left out; with
// an application ID only the containers of that name. Nothing when it does not parse.
std::optional<std::vector<SCookieContainer>> ParseCookieDocument(std::string_view document,
                                                                 const char* applicationID);

// A time element's text as "%lu" reads it on the 32-bit host: blanks, a sign, digits;
// too large a value saturates. Nothing when no digit follows, which leaves a time as it was.
std::optional<uint32_t> ReadCookieTime(std::string_view text);

}  // namespace pelo
