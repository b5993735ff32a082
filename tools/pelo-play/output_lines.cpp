#include "output_lines.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelo_play {

namespace {

// The length of the UTF-8 sequence at the start of `bytes`, 0 when none starts there.
size_t UTF8Length(std::string_view bytes) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(bytes[k]); };
  if (bytes.empty()) return 0;
  uint8_t first = byte(0);
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (first > 0xF4 || length == 0 || bytes.size() < length) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(k) & 0xC0) != 0x80) return 0;
  if (first == 0xE0 && byte(1) < 0xA0) return 0;  // overlong
  if (first == 0xED && byte(1) >= 0xA0) return 0;  // a surrogate
  if (first == 0xF0 && byte(1) < 0x90) return 0;  // overlong
  if (first == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
  return length;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted text of the line, from its opening quote: its bytes and where it ends (after
// the closing quote); nothing when it does not read as one.
struct Quoted {
  std::string bytes;
  size_t end = 0;
};
std::optional<Quoted> ReadQuoted(std::string_view line, size_t start) {
  Quoted quoted;
  for (size_t k = start + 1; k < line.size(); ++k) {
    char c = line[k];
    if (c == '"') {
      quoted.end = k + 1;
      return quoted;
    }
    if (c != '\\') {
      quoted.bytes += c;
      continue;
    }
    if (++k == line.size()) return std::nullopt;
    switch (line[k]) {
      case 'r': quoted.bytes += '\r'; break;
      case 'n': quoted.bytes += '\n'; break;
      case 't': quoted.bytes += '\t'; break;
      case '"': quoted.bytes += '"'; break;
      case '\\': quoted.bytes += '\\'; break;
      case 'x': {
        int high = k + 1 < line.size() ? HexValue(line[k + 1]) : -1;
        int low = k + 2 < line.size() ? HexValue(line[k + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        quoted.bytes += static_cast<char>(high * 16 + low);
        k += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

// The quoted text of the line that starts at `start` written again with its UTF-8 as it
// is: every other byte keeps the very characters the player wrote for it.
std::string QuoteUTF8(std::string_view line, size_t start, const Quoted& quoted) {
  // Where each byte of the text is written in the line.
  std::vector<std::string_view> written;
  written.reserve(quoted.bytes.size());
  for (size_t k = start + 1; k + 1 < quoted.end;) {
    size_t length = line[k] != '\\' ? 1 : line[k + 1] == 'x' ? 4 : 2;
    written.push_back(line.substr(k, length));
    k += length;
  }
  std::string text = "\"";
  std::string_view bytes = quoted.bytes;
  for (size_t k = 0; k < bytes.size();) {
    size_t length = static_cast<uint8_t>(bytes[k]) >= 0x80 ? UTF8Length(bytes.substr(k)) : 0;
    if (length) {
      text.append(bytes.substr(k, length));
      k += length;
    } else {
      text.append(written[k++]);
    }
  }
  return text + "\"";
}

void AppendJSONString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t k = 0; k < bytes.size();) {
    auto c = static_cast<uint8_t>(bytes[k]);
    if (c >= 0x80) {
      if (size_t length = UTF8Length(bytes.substr(k))) {
        out.append(bytes.substr(k, length));
        k += length;
      } else {
        out += static_cast<char>(0xC0 | (c >> 6));  // the byte's own code point
        out += static_cast<char>(0x80 | (c & 0x3F));
        ++k;
      }
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    ++k;
  }
  out += '"';
}

bool IsJSONNumber(std::string_view word) {
  double value = 0;
  if (word.empty() || word[0] == '+' || word.starts_with("0x") || word.starts_with("-0x")) return false;
  if (word.size() > 1 && word[0] == '0' && word[1] != '.') return false;
  if (word.starts_with("-0") && word.size() > 2 && word[2] != '.') return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && word.back() != '.' && word.front() != '.';
}

// A word of the line (a number or a bare word) as JSON.
void AppendWord(std::string& out, std::string_view word) {
  if (IsJSONNumber(word)) {
    out.append(word);
  } else if (word == "none") {
    out += "null";
  } else {
    AppendJSONString(out, word);
  }
}

// Reads a value of show and expect lines into JSON: numbers, quoted texts, words, lists
// in [ ] and dictionaries in { }, items joined by commas (", " in brackets, "," or ", "
// outside). False when the text does not read so.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) : text_(text) {}

  bool ReadWhole(std::string& out) {
    std::vector<std::string> items;
    for (;;) {
      std::string item;
      if (!Item(item, 0)) return false;
      items.push_back(std::move(item));
      SkipBlanks();
      if (at_ == text_.size()) break;
      if (text_[at_] != ',') return false;
      ++at_;
    }
    if (items.size() == 1) {
      out += items.front();
      return true;
    }
    out += '[';
    for (size_t k = 0; k < items.size(); ++k) out += (k ? "," : "") + items[k];
    out += ']';
    return true;
  }

 private:
  static constexpr int kMaxDepth = 200;
  std::string_view text_;
  size_t at_ = 0;

  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool Item(std::string& out, int depth) {
    if (depth > kMaxDepth) return false;
    SkipBlanks();
    if (at_ == text_.size()) return false;
    char first = text_[at_];
    if (first == '"') {
      std::optional<Quoted> quoted = ReadQuoted(text_, at_);
      if (!quoted) return false;
      at_ = quoted->end;
      AppendJSONString(out, quoted->bytes);
      return true;
    }
    if (first == '[' || first == '{') return Container(out, first, depth);
    return Word(out);
  }
  // A list or a dictionary, from its opening bracket `first`.
  bool Container(std::string& out, char first, int depth) {
    const char close = first == '[' ? ']' : '}';
    ++at_;
    out += first;
    SkipBlanks();
    for (bool firstItem = true; at_ < text_.size() && text_[at_] != close; firstItem = false) {
      if (!firstItem) {
        if (text_[at_] != ',') return false;
        ++at_;
        out += ',';
      }
      if (close == '}') {
        SkipBlanks();
        if (at_ == text_.size() || text_[at_] != '"') return false;
        std::string key;
        if (!Item(key, depth + 1)) return false;
        if (at_ >= text_.size() || text_[at_] != ':') return false;
        ++at_;
        out += key + ':';
      }
      if (!Item(out, depth + 1)) return false;
      SkipBlanks();
    }
    if (at_ == text_.size()) return false;
    ++at_;
    out += close;
    return true;
  }
  // A number or a word, up to the next separator.
  bool Word(std::string& out) {
    size_t start = at_;
    int parentheses = 0;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '(') ++parentheses;
      if (c == ')') --parentheses;
      if (parentheses == 0 && (c == ',' || c == ']' || c == '}' || c == ':')) break;
      if (parentheses == 0 && c == ' ') {
        // A word may hold blanks (a date, selection=...) up to the next separator.
        size_t next = text_.find_first_not_of(' ', at_);
        if (next == std::string_view::npos || text_[next] == ',' || text_[next] == ']' || text_[next] == '}') break;
      }
      ++at_;
    }
    std::string_view word = text_.substr(start, at_ - start);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    if (word.empty()) return false;
    AppendWord(out, word);
    return true;
  }
};

// The value after " = " outside quotes, which `rest` then ends before; nothing when the
// line has none.
std::optional<std::string_view> CutValue(std::string_view& rest) {
  for (size_t k = 0; k < rest.size(); ++k) {
    if (rest[k] == '"') {
      std::optional<Quoted> quoted = ReadQuoted(rest, k);
      if (!quoted) break;
      k = quoted->end - 1;
      continue;
    }
    if (rest.substr(k, 3) == " = " || (k == 0 && rest.starts_with("= "))) {
      std::string_view value = rest.substr(k + (k == 0 && rest.starts_with("= ") ? 2 : 3));
      rest = rest.substr(0, k);
      return value;
    }
  }
  return std::nullopt;
}

// The value of a key=value word, from `valueStart`, as JSON into `member`; where it ends.
size_t ReadMemberValue(std::string_view rest, size_t valueStart, std::string& member) {
  size_t valueEnd = valueStart;
  if (valueStart < rest.size() && rest[valueStart] == '"') {
    std::optional<Quoted> quoted = ReadQuoted(rest, valueStart);
    if (quoted) {
      AppendJSONString(member, quoted->bytes);
      valueEnd = quoted->end;
    }
  }
  if (member.empty()) {
    while (valueEnd < rest.size() && rest[valueEnd] != ' ') ++valueEnd;
    std::string_view raw = rest.substr(valueStart, valueEnd - valueStart);
    if (!ValueReader(raw).ReadWhole(member)) {
      member.clear();
      AppendJSONString(member, raw);
    }
  }
  return valueEnd;
}

// The words of a line before its value: quoted texts and plain words into `words`, each
// key=value into `members`, as JSON.
void ReadWords(std::string_view rest, std::string& words, std::string& members) {
  size_t wordCount = 0;
  for (size_t k = 0; k < rest.size();) {
    if (rest[k] == ' ') {
      ++k;
      continue;
    }
    size_t end = k;
    std::string item;
    if (rest[k] == '"') {
      std::optional<Quoted> quoted = ReadQuoted(rest, k);
      if (!quoted) {
        item.clear();
        AppendJSONString(item, rest.substr(k));
        end = rest.size();
      } else {
        AppendJSONString(item, quoted->bytes);
        end = quoted->end;
      }
      words += (wordCount++ ? "," : "") + item;
      k = end;
      continue;
    }
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '"' && rest[end] != '=') ++end;
    if (end < rest.size() && rest[end] == '=' && end > k) {
      std::string_view key = rest.substr(k, end - k);
      std::string member;
      size_t valueEnd = ReadMemberValue(rest, end + 1, member);
      members += ",";
      AppendJSONString(members, key);
      members += ":" + member;
      k = valueEnd;
      continue;
    }
    while (end < rest.size() && rest[end] != ' ') ++end;
    AppendWord(item, rest.substr(k, end - k));
    words += (wordCount++ ? "," : "") + item;
    k = end;
  }
}

}  // namespace

std::string WithUTF8(std::string_view line) {
  std::string out;
  for (size_t k = 0; k < line.size();) {
    if (line[k] != '"') {
      out += line[k++];
      continue;
    }
    std::optional<Quoted> quoted = ReadQuoted(line, k);
    if (!quoted) {
      out.append(line.substr(k));
      break;
    }
    out += QuoteUTF8(line, k, *quoted);
    k = quoted->end;
  }
  return out;
}

std::string AsJSON(std::string_view line) {
  std::string json = "{\"kind\":";
  size_t space = line.find(' ');
  AppendJSONString(json, line.substr(0, space));
  std::string_view rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  // " = " outside quotes starts the value.
  std::optional<std::string_view> value = CutValue(rest);
  std::string words, members;
  ReadWords(rest, words, members);
  json += ",\"words\":[" + words + "]" + members;
  if (value) {
    std::string read;
    json += ",\"value\":";
    if (ValueReader(*value).ReadWhole(read)) {
      json += read;
    } else {
      AppendJSONString(json, *value);
    }
  }
  json += ",\"line\":";
  AppendJSONString(json, line);
  return json + "}";
}

// A line not ended yet is written out at the end only, so that a flush in the middle of
// a line does not cut it in two.
LineFilter::~LineFilter() {
  if (!line_.empty()) Emit();
  out_->pubsync();
}

void LineFilter::Emit() {
  std::string converted = convert_(line_);
  converted += '\n';
  out_->sputn(converted.data(), static_cast<std::streamsize>(converted.size()));
  line_.clear();
}

LineFilter::int_type LineFilter::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

std::streamsize LineFilter::xsputn(const char* bytes, std::streamsize count) {
  std::string_view text(bytes, static_cast<size_t>(count));
  while (!text.empty()) {
    size_t end = text.find('\n');
    line_.append(text.substr(0, end));
    if (end == std::string_view::npos) break;
    Emit();
    text.remove_prefix(end + 1);
  }
  return count;
}

int LineFilter::sync() { return out_->pubsync(); }

}  // namespace pelo_play
