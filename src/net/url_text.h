#pragma once
// The texts of URLs as the URL class keeps them: the escaping every part goes through,
// the split of a text into five parts and the text composed of them again, and the
// percent-decoding that file URLs need. Written by hand: they follow this system's own
// rules, which accept texts that general URL libraries refuse and keep texts that they
// would rewrite.

#include <optional>
#include <string>
#include <string_view>

namespace pelo::url_text {

// The five parts of a URL; nothing for a part that is not set, which composes as an empty
// one does except for the scheme (a scheme set to empty text still gives "://").
struct Parts {
  std::optional<std::string> path;
  std::optional<std::string> scheme;
  std::optional<std::string> file;
  std::optional<std::string> authority;
  std::optional<std::string> query;
  bool operator==(const Parts&) const = default;
};

// Every byte below 0x20 or above 0x7E, and space < > # { } | \ ^ ~ [ ] ` and %, as '%'
// and two upper-case hexadecimal digits; every other byte as it is. Text that holds
// escapes already is escaped again.
std::string Escape(std::string_view text);
// The same with '?' escaped too, for the path of a file, in which '?' is a letter like
// any other and must not start a query when the URL is read again.
std::string EscapePath(std::string_view text);

// Whether a text has the absolute form: it starts with an ASCII letter and holds a ':'.
bool IsAbsoluteForm(std::string_view text);

// Whether a scheme names local files: its first four bytes are F, I, L, E in either case
// (so "files" does too).
bool IsFileScheme(std::string_view scheme);

// The parts found in a text, as they are written there (not escaped).
Parts Parse(std::string_view text);
// The same parts, each escaped.
Parts ParseEscaping(std::string_view text);

// The URL as one text: empty when the parts hold no byte at all; otherwise the scheme
// and "://" when a scheme is set, the authority, the path and the file, then '?' and the
// query when it is not empty.
std::string Compose(const Parts& parts);

// Each '%' and two hexadecimal digits after it (either case) as the byte they stand for;
// a '%' without two digits stays as it is. Nothing when a byte decodes to NUL, which no
// file name can hold.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace pelo::url_text
