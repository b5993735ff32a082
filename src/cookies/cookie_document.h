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
// Appends the container with its times and cookies, each on its own line.
void AppendCookieContainer(std::string& document, const SCookieContainer& container);

// The data as it stands between <data> and </data>. '&' is always escaped. Markup is
// kept as it is, the way object storage texts have always been filed, when it reads back
// as text in that element; otherwise every '<' is escaped as well.
//
// Line ends are filed as carriage returns, the storage text's line end: a line feed
// alone becomes one, and the line feed of a CR LF pair is left out. The parser reads a
// line feed of content as a carriage return (or drops it after one), so this is what any
// reader, an older one too, would make of the data anyway; filed this way, every line end
// of the data comes back as one carriage return, and the document reads back as written.
void AppendCookieData(std::string& document, std::string_view data);

// What the document takes, in bytes: its opening and closing, a container's own lines
// (its name and times, without its cookies), and one cookie's line. A container takes its
// own lines and its cookies' lines; a document, its opening and closing and its containers.
constexpr size_t kCookieDocumentFrameSize = kCookieDocumentOpening.size() + kCookieDocumentClosing.size();
size_t ContainerFrameSize(std::string_view name, uint32_t writeTime, uint32_t readTime);
size_t CookieLineSize(const SCookie& cookie);

// The containers of a document in document order, those without cookies left out; with
// an application ID only the containers of that name. Nothing when it does not parse.
std::optional<std::vector<SCookieContainer>> ParseCookieDocument(std::string_view document,
                                                                 const char* applicationID);

// A time element's text as "%lu" reads it on the 32-bit host: blanks, a sign, digits;
// too large a value saturates. Nothing when no digit follows, which leaves a time as it was.
std::optional<uint32_t> ReadCookieTime(std::string_view text);

}  // namespace pelo
