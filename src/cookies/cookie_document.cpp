#include "cookies/cookie_document.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "objects/storage_text.h"

namespace pelo {

namespace {

constexpr std::string_view kWriteTimeElement = "KRO_Cookie_WriteTime";
constexpr std::string_view kReadTimeElement = "KRO_Cookie_ReadTime";
constexpr std::string_view kDataElement = "data";

// The root, the containers, their times and cookies, and the cookies' data and time are
// elements; whatever the data holds stays text.
constexpr int kCookieParseDepth = 3;

// The bytes the parser takes into an element name.
constexpr std::array<bool, 256> kNameBytes = [] {
  std::array<bool, 256> name{};
  for (size_t c = 'A'; c <= 'z'; ++c) name[c] = true;
  for (size_t c = '0'; c <= '9'; ++c) name[c] = true;
  name['-'] = name['.'] = true;
  return name;
}();

bool IsName(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    if (!kNameBytes[static_cast<uint8_t>(c)]) return false;
  }
  return true;
}

// Inside the data element nested markup stays text: every "<x" opens a level, every "</"
// closes one, and a "</" with no level open is taken for the element's own closing tag.
// Raw markup therefore reads back only when it balances that way. A '<' at the very end
// would open a level on the '<' of "</data>".
bool MarkupReadsBackAsText(std::string_view data) {
  size_t open = 0;
  for (size_t i = data.find('<'); i != std::string_view::npos; i = data.find('<', i + 1)) {
    if (i + 1 == data.size()) return false;
    if (data[i + 1] != '/') {
      ++open;
    } else if (open == 0) {
      return false;
    } else {
      --open;
    }
  }
  return open == 0;
}

// Where the document's bytes go: appended to a text, or only counted. One writer serves
// both, so that what a container is counted to take is what it is written as.
struct AppendTo {
  std::string& text;
  void operator()(std::string_view piece) { text += piece; }
};
struct CountInto {
  size_t& count;
  void operator()(std::string_view piece) { count += piece.size(); }
};

template <class Out>
void WriteTimeElement(Out& out, std::string_view element, uint32_t time) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, time).ptr;
  out("<");
  out(element);
  out(">");
  out(std::string_view(digits, static_cast<size_t>(end - digits)));
  out("</");
  out(element);
  out(">");
}

// Finds the next of a few bytes in a text: where each one next lies is kept and found
// again by memchr only once it is passed, so that long runs between them are scanned at
// memchr's speed (find_first_of asks about every byte in turn).
class NextOfBytes {
 public:
  NextOfBytes(std::string_view text, std::string_view bytes) : text_(text), bytes_(bytes) {
    for (size_t k = 0; k < bytes_.size(); ++k) next_[k] = Find(k, 0);
  }
  // The first of the bytes at or after `from`, or npos.
  size_t From(size_t from) {
    size_t first = std::string_view::npos;
    for (size_t k = 0; k < bytes_.size(); ++k) {
      if (next_[k] < from) next_[k] = Find(k, from);
      first = std::min(first, next_[k]);
    }
    return first;
  }

 private:
  std::string_view text_;
  std::string_view bytes_;
  std::array<size_t, 3> next_{};

  size_t Find(size_t k, size_t from) const {
    if (from >= text_.size()) return std::string_view::npos;
    const void* found = std::memchr(text_.data() + from, bytes_[k], text_.size() - from);
    return found ? static_cast<size_t>(static_cast<const char*>(found) - text_.data()) : std::string_view::npos;
  }
};

template <class Out>
void WriteData(Out& out, std::string_view data) {
  const bool keepMarkup = MarkupReadsBackAsText(data);
  NextOfBytes special(data, keepMarkup ? "&\n" : "&<\n");
  size_t run = 0;
  for (size_t at = special.From(0); at != std::string_view::npos; at = special.From(at + 1)) {
    out(data.substr(run, at - run));
    if (data[at] == '&') {
      out("&amp;");
    } else if (data[at] == '<') {
      out("&lt;");
    } else if (at == 0 || data[at - 1] != '\r') {
      out("\r");
    }
    run = at + 1;
  }
  out(data.substr(run));
}

template <class Out>
void WriteCookieLine(Out& out, const SCookie& cookie) {
  out("<");
  out(cookie.name);
  out("><data>");
  WriteData(out, cookie.data);
  out("</data>");
  WriteTimeElement(out, kWriteTimeElement, cookie.writeTime);
  out("</");
  out(cookie.name);
  out(">\n");
}

template <class Out>
void WriteContainerOpening(Out& out, std::string_view name, uint32_t writeTime, uint32_t readTime) {
  out("<");
  out(name);
  out(">\n");
  WriteTimeElement(out, kWriteTimeElement, writeTime);
  out("\n");
  WriteTimeElement(out, kReadTimeElement, readTime);
  out("\n");
}

template <class Out>
void WriteContainerClosing(Out& out, std::string_view name) {
  out("</");
  out(name);
  out(">\n");
}

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void ReadTimeInto(const LXMLTag& element, uint32_t& time) {
  if (const std::optional<uint32_t> value = ReadCookieTime(element.Content())) time = *value;
}

// A data ID names one cookie: of the same name written twice only the first is read,
// the one that has always been found first. seen is scratch space kept across calls.
SCookieContainer ReadContainer(const LXMLTag& element, std::unordered_set<std::string_view>& seen) {
  seen.clear();
  SCookieContainer container;
  container.name = std::string(element.Name());
  for (const auto& child : element.Children()) {
    const auto& name = child->Name();
    if (name == kWriteTimeElement) {
      ReadTimeInto(*child, container.writeTime);
    } else if (name == kReadTimeElement) {
      ReadTimeInto(*child, container.readTime);
    } else if (!name.empty()) {
      const LXMLTag* data = child->FindChild(kDataElement);
      if (!data || !seen.insert(std::string_view(name)).second) continue;
      SCookie cookie;
      cookie.name = std::string(name);
      cookie.data = std::string(data->Content());
      if (const LXMLTag* time = child->FindChild(kWriteTimeElement)) ReadTimeInto(*time, cookie.writeTime);
      container.cookies.push_back(std::move(cookie));
    }
  }
  return container;
}

}  // namespace

bool SameContent(const SCookieContainer& a, const SCookieContainer& b) {
  if (a.name != b.name || a.writeTime != b.writeTime || a.readTime != b.readTime ||
      a.cookies.size() != b.cookies.size())
    return false;
  for (size_t k = 0; k < a.cookies.size(); ++k) {
    const SCookie& x = a.cookies[k];
    const SCookie& y = b.cookies[k];
    if (x.name != y.name || x.data != y.data || x.writeTime != y.writeTime) return false;
  }
  return true;
}

bool IsWritableApplicationID(std::string_view id) { return IsName(id); }

bool IsWritableDataID(std::string_view id) {
  return IsName(id) && id != kWriteTimeElement && id != kReadTimeElement;
}

void AppendCookieContainer(std::string& document, const SCookieContainer& container) {
  AppendTo out{document};
  WriteContainerOpening(out, container.name, container.writeTime, container.readTime);
  for (const SCookie& cookie : container.cookies) WriteCookieLine(out, cookie);
  WriteContainerClosing(out, container.name);
}

void AppendCookieData(std::string& document, std::string_view data) {
  AppendTo out{document};
  WriteData(out, data);
}

size_t ContainerFrameSize(std::string_view name, uint32_t writeTime, uint32_t readTime) {
  size_t size = 0;
  CountInto out{size};
  WriteContainerOpening(out, name, writeTime, readTime);
  WriteContainerClosing(out, name);
  return size;
}

size_t CookieLineSize(const SCookie& cookie) {
  size_t size = 0;
  CountInto out{size};
  WriteCookieLine(out, cookie);
  return size;
}

std::optional<std::vector<SCookieContainer>> ParseCookieDocument(std::string_view document,
                                                                 const char* applicationID) {
  const std::unique_ptr<LXMLTag> root = ParseMarkup(document, kCookieParseDepth);
  if (!root) return std::nullopt;
  std::vector<SCookieContainer> containers;
  std::unordered_set<std::string_view> seen;
  for (const auto& child : root->Children()) {
    const auto& name = child->Name();
    if (name.empty()) continue;
    if (applicationID && name != std::string_view(applicationID)) continue;
    SCookieContainer container = ReadContainer(*child, seen);
    if (!container.cookies.empty()) containers.push_back(std::move(container));
  }
  return containers;
}

std::optional<uint32_t> ReadCookieTime(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  const auto time = static_cast<uint32_t>(value);
  return negative ? 0u - time : time;
}

}  // namespace pelo
