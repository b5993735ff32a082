/*
 * Cuts URL text into parts, joins parts again, and escapes or decodes their bytes. Split finds the
 * parts as views into the caller's text, and MakeParts turns them into owned strings, copied as
 * they are for Parse and escaped for ParseEscaping. Escaping looks each byte up in one of two
 * constant tables that differ only in '?'. No state is kept between calls, so they may come in any
 * order.
 */
#include "net/url_text.h"

#include <array>
#include <cstdint>

namespace pelo::url_text {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The bytes that escaping keeps, by byte value.
constexpr std::array<bool, 256> KeptBytes(bool keepQuestionMark) {
  std::array<bool, 256> kept{};
  for (int byte = 0x20; byte <= 0x7E; ++byte) kept[static_cast<size_t>(byte)] = true;
  for (char c : std::string_view(" <>#{}|\\^~[]`%")) kept[static_cast<uint8_t>(c)] = false;
  kept['?'] = keepQuestionMark;
  return kept;
}

constexpr std::array<bool, 256> kKeptInParts = KeptBytes(true);
constexpr std::array<bool, 256> kKeptInPaths = KeptBytes(false);

// In one pass: runs of kept bytes are copied whole, each other byte as its escape.
void AppendEscaped(std::string& escaped, std::string_view text, const std::array<bool, 256>& kept) {
  size_t run = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 up and could not index
    // the table.
    const auto byte = static_cast<uint8_t>(text[k]);
    if (kept[byte]) continue;
    escaped.append(text.data() + run, k - run);
    const char escape[3] = {'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    escaped.append(escape, 3);
    run = k + 1;
  }
  // The kept bytes after the last escape, or the whole text when nothing was escaped.
  escaped.append(text.data() + run, text.size() - run);
}

std::string EscapeWith(std::string_view text, const std::array<bool, 256>& kept) {
  std::string escaped;
  // Each escape adds two bytes, so the spare 8 cover four escapes before the string must grow.
  escaped.reserve(text.size() + 8);
  AppendEscaped(escaped, text, kept);
  return escaped;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsASCIILetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string Escape(std::string_view text) { return EscapeWith(text, kKeptInParts); }

std::string EscapePath(std::string_view text) { return EscapeWith(text, kKeptInPaths); }

bool IsAbsoluteForm(std::string_view text) {
  return !text.empty() && IsASCIILetter(text[0]) && text.find(':') != std::string_view::npos;
}

bool IsFileScheme(std::string_view scheme) {
  // Keeps the loop below from reading past the end of a short scheme.
  if (scheme.size() < 4) return false;
  for (size_t k = 0; k < 4; ++k) {
    char c = scheme[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != "FILE"[k]) return false;
  }
  return true;
}

namespace {

// The parts as pieces of the text they were found in.
struct Pieces {
  std::optional<std::string_view> path, scheme, file, authority, query;
};

Pieces Split(std::string_view text) {
  constexpr size_t npos = std::string_view::npos;
  Pieces parts;
  const bool absolute = IsAbsoluteForm(text);
  if (absolute) {
    parts.scheme = text.substr(0, text.find(':'));
    if (size_t separator = text.find("://"); separator != npos) {
      const size_t start = separator + 3;
      size_t end = text.find_first_of("?/", start);
      if (end == npos) end = text.size();
      parts.authority = text.substr(start, end - start);
      // The path is sought only before the '?', so that a slash inside the query cannot lengthen
      // it.
      size_t stretchEnd = text.find('?', end);
      if (stretchEnd == npos) stretchEnd = text.size();
      std::string_view stretch = text.substr(end, stretchEnd - end);
      const size_t lastSlash = stretch.rfind('/');
      // Without a slash the path is set but empty, which differs from the unset path of a text
      // without "://".
      parts.path = lastSlash == npos ? std::string_view() : stretch.substr(0, lastSlash + 1);
    }
    if (size_t question = text.find('?'); question != npos) parts.query = text.substr(question + 1);
  }
  // The file rule looks at the whole text, whatever its form: x://h/cgi?a=1/2 has the file 2.
  if (size_t lastSlash = text.rfind('/'); lastSlash != npos) {
    const size_t start = lastSlash + 1;
    size_t end = text.find('?', start);
    if (end == npos) end = text.size();
    parts.file = text.substr(start, end - start);
  } else {
    parts.file = text;
  }
  return parts;
}

// Each piece through `make`; the scheme lowercased.
template <class Make>
Parts MakeParts(std::string_view text, Make make) {
  const Pieces pieces = Split(text);
  Parts parts;
  auto take = [&](const std::optional<std::string_view>& piece, std::optional<std::string>& part) {
    // An unset piece leaves its part unset instead of making it an empty string.
    if (piece) part = make(*piece);
  };
  take(pieces.path, parts.path);
  take(pieces.scheme, parts.scheme);
  take(pieces.file, parts.file);
  take(pieces.authority, parts.authority);
  take(pieces.query, parts.query);
  if (parts.scheme) {
    for (char& c : *parts.scheme) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return parts;
}

}  // namespace

Parts Parse(std::string_view text) {
  return MakeParts(text, [](std::string_view piece) { return std::string(piece); });
}

Parts ParseEscaping(std::string_view text) {
  return MakeParts(text, [](std::string_view piece) { return Escape(piece); });
}

std::string Compose(const Parts& parts) {
  auto length = [](const std::optional<std::string>& part) { return part ? part->size() : 0; };
  const size_t total = length(parts.scheme) + length(parts.authority) + length(parts.path) + length(parts.file) +
                       length(parts.query);
  // Also covers a scheme set to empty text with nothing else, which would otherwise give a bare
  // "://".
  if (total == 0) return {};
  std::string url;
  // The 4 are the three bytes of "://" and the one of '?'.
  url.reserve(total + 4);
  if (parts.scheme) {
    url += *parts.scheme;
    url += "://";
  }
  // No separators are added here: the path brings its own slashes, as in "h" + "/a/" + "b".
  for (const std::optional<std::string>* part : {&parts.authority, &parts.path, &parts.file}) {
    if (*part) url += **part;
  }
  if (parts.query && !parts.query->empty()) {
    url += '?';
    url += *parts.query;
  }
  return url;
}

std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    int high = -1, low = -1;
    // Both digits must lie inside the text, so a '%' among the last two bytes is copied as it is.
    if (text[k] == '%' && k + 2 < text.size()) {
      high = HexValue(text[k + 1]);
      low = HexValue(text[k + 2]);
    }
    if (high < 0 || low < 0) {
      // A NUL that stands in the text unescaped is refused just like "%00".
      if (text[k] == '\0') return std::nullopt;
      decoded += text[k];
      continue;
    }
    const char byte = static_cast<char>(high * 16 + low);
    if (byte == '\0') return std::nullopt;
    decoded += byte;
    // The loop's own step passes the third byte. Decoded bytes are not looked at again, so "%2541"
    // gives "%41" and not "A".
    k += 2;
  }
  return decoded;
}

}  // namespace pelo::url_text
