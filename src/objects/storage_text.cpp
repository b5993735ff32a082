#include "objects/storage_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pelo {

namespace {

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// 'A' to 'z' takes in "[\]^_`" as well; old texts may use them.
constexpr ByteClass kNameBytes = [] {
  ByteClass name{};
  for (size_t c = 'A'; c <= 'z'; ++c) name[c] = true;
  for (size_t c = '0'; c <= '9'; ++c) name[c] = true;
  name['-'] = name['.'] = true;
  return name;
}();

// Content bytes that are only copied: all but entities, markup and line ends.
constexpr ByteClass kOrdinaryContent = [] {
  ByteClass ordinary{};
  ordinary.fill(true);
  ordinary['&'] = ordinary['<'] = ordinary['\r'] = ordinary['\n'] = false;
  return ordinary;
}();

bool IsNameByte(int c) { return c != kEndOfInput && kNameBytes[static_cast<uint8_t>(c)]; }

struct Entity {
  std::string_view name;
  char byte;
};
constexpr Entity kEntities[] = {
    {"amp", '&'}, {"apos", '\''}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'},
};
constexpr size_t kLongestEntity = 4;

constexpr char kHexDigits[] = "0123456789abcdef";

// Anything below 'a' counts as a decimal digit, as old texts were always decoded: other
// digits give garbage, but the same garbage.
int HexDigitValue(unsigned char c) { return c < 'a' ? c - '0' : c - 'a' + 10; }

}  // namespace

// LXMLTag

const LXMLTag* LXMLTag::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
  }
  return nullptr;
}

const LXMLTag* LXMLTag::FirstChild() {
  childCursor_ = 0;
  return NextChild();
}

const LXMLTag* LXMLTag::NextChild() {
  return childCursor_ < children_.size() ? children_[childCursor_++].get() : nullptr;
}

void LXMLTag::SetContent(LXMLString content) {
  content_ = std::move(content);
  hasContent_ = true;
}

// InputBuffer

InputBuffer::~InputBuffer() = default;

void InputBuffer::UngetChar(int c) {
  // The end cannot be pushed back, and needs not be: it is delivered again.
  if (c == kEndOfInput || next_ == 0) return;
  window_[--next_] = static_cast<uint8_t>(c);
}

int InputBuffer::Refill() {
  if (exhausted_) return kEndOfInput;
  constexpr size_t kRoom = kWindowSize - kPushBackRoom;
  const size_t count = std::min(Read(window_ + kPushBackRoom, kRoom), kRoom);
  next_ = kPushBackRoom;
  end_ = kPushBackRoom + count;
  if (count == 0) {
    exhausted_ = true;
    return kEndOfInput;
  }
  return window_[next_++];
}

size_t MemoryInputBuffer::Read(uint8_t* destination, size_t maximum) {
  const size_t count = std::min(maximum, bytes_.size() - offset_);
  std::memcpy(destination, bytes_.data() + offset_, count);
  offset_ += count;
  return count;
}

FileInputBuffer::FileInputBuffer(const std::filesystem::path& path)
    : file_(std::fopen(path.c_str(), "rb")) {}

FileInputBuffer::~FileInputBuffer() {
  if (file_) std::fclose(file_);
}

size_t FileInputBuffer::Read(uint8_t* destination, size_t maximum) {
  return file_ ? std::fread(destination, 1, maximum, file_) : 0;
}

// LXMLParser

LXMLParser::LXMLParser(std::unique_ptr<InputBuffer> input) : input_(std::move(input)) {}

std::unique_ptr<LXMLTag> LXMLParser::Parse(int depth) {
  if (!input_) return nullptr;
  // Bounds the recursion whatever the caller asks for.
  depth = std::min(depth, kUnlimitedParseDepth);
  std::unique_ptr<LXMLTag> root;
  while (!error_) {
    const int c = input_->GetChar();
    if (c == kEndOfInput) break;
    if (c == '<') {
      const int next = input_->PeekChar();
      if (next == '!' || next == '?') {
        lastWasElement_ = false;
        if (!SkipDeclaration()) error_ = true;
      } else {
        // A later root replaces an earlier one; a failed one leaves none.
        root = ParseElement(depth);
        lastWasElement_ = root != nullptr;
      }
    } else if (c == '>') {
      error_ = true;
    }
  }
  if (!lastWasElement_) error_ = true;
  return root;
}

// The '<' has been read.
std::unique_ptr<LXMLTag> LXMLParser::ParseElement(int depth) {
  auto tag = std::make_unique<LXMLTag>();
  const int c = ReadName(tag->MutableName());
  bool complete = false;
  if (c == '/') {
    complete = input_->GetChar() == '>';
  } else if (c == '>') {
    complete = ParseContent(*tag, depth);
  } else if (c == ' ') {
    complete = ParseAttributes(*tag) && ParseContent(*tag, depth);
  }
  if (!complete) {
    error_ = true;
    return nullptr;
  }
  return tag;
}

// Attributes are separated by exactly one blank and end with the '>' that opens the
// content; the empty form cannot follow them.
bool LXMLParser::ParseAttributes(LXMLTag& tag) {
  for (;;) {
    LXMLAttribute attribute;
    if (ReadName(attribute.name) != '=') return false;
    int c = input_->GetChar();
    if (c == '"' || c == '\'') {
      const int quote = c;
      while ((c = input_->GetChar()) != quote) {
        if (c == kEndOfInput) return false;
        attribute.value.push_back(static_cast<char>(c));
      }
      c = input_->GetChar();
    } else {
      while (IsDigit(c)) {
        attribute.value.push_back(static_cast<char>(c));
        c = input_->GetChar();
      }
    }
    tag.AddAttribute(std::move(attribute));
    if (c == '>') return true;
    if (c != ' ') return false;
  }
}

// Below depth 1 nested markup stays text: a counter of open elements decides which
// closing tag is this element's own.
bool LXMLParser::ParseContent(LXMLTag& tag, int depth) {
  LXMLString content;
  size_t nesting = 0;
  bool sawCarriageReturn = false;
  for (;;) {
    if (depth < 1) {
      AppendNestedRun(content, nesting, sawCarriageReturn);
    } else {
      AppendRun(content, kOrdinaryContent);
    }
    const int c = input_->GetChar();
    switch (c) {
      case kEndOfInput:
        return false;
      case '&':
        if (!ParseEntity(content)) return false;
        break;
      case '<':
        if (input_->PeekChar() == '/') {
          if (depth < 1 && nesting > 0) {
            --nesting;
            content.push_back('<');
            break;
          }
          input_->GetChar();
          if (!ParseClosingTag(tag.Name())) return false;
          tag.SetContent(std::move(content));
          return true;
        }
        if (depth < 1) {
          ++nesting;
          content.push_back('<');
        } else {
          auto child = ParseElement(depth - 1);
          if (!child) return false;
          tag.AddChild(std::move(child));
        }
        break;
      // Once a carriage return has been seen, line feeds are taken for the second
      // half of CR LF pairs and dropped, to the end of this element.
      case '\r':
        content.push_back('\r');
        sawCarriageReturn = true;
        break;
      case '\n':
        if (!sawCarriageReturn) content.push_back('\r');
        break;
      default:
        content.push_back(static_cast<char>(c));
        break;
    }
  }
}

// The '&' has been read.
bool LXMLParser::ParseEntity(LXMLString& content) {
  char name[kLongestEntity];
  size_t length = 0;
  for (int c = input_->GetChar(); c != ';'; c = input_->GetChar()) {
    if (c == kEndOfInput || length == kLongestEntity) return false;
    name[length++] = static_cast<char>(c);
  }
  const std::string_view entity(name, length);
  for (const Entity& known : kEntities) {
    if (known.name == entity) {
      content.push_back(known.byte);
      return true;
    }
  }
  return false;
}

// The "</" has been read.
bool LXMLParser::ParseClosingTag(const LXMLString& name) {
  closingName_.clear();
  return ReadName(closingName_) == '>' && closingName_ == name;
}

// Appends the longest run of name bytes and returns the byte after it, consumed.
int LXMLParser::ReadName(LXMLString& name) {
  for (;;) {
    AppendRun(name, kNameBytes);
    const int c = input_->GetChar();
    if (!IsNameByte(c)) return c;
    name.push_back(static_cast<char>(c));
  }
}

// The '<' has been read and '!' or '?' follows; skips to the '>' that balances it.
bool LXMLParser::SkipDeclaration() {
  size_t level = 1;
  for (;;) {
    const int c = input_->GetChar();
    if (c == kEndOfInput) return false;
    if (c == '<') {
      ++level;
    } else if (c == '>' && --level == 0) {
      return true;
    }
  }
}

// Copies the bytes of one class at the head of the window in one go.
void LXMLParser::AppendRun(LXMLString& text, const ByteClass& kind) {
  const std::string_view pending = input_->Pending();
  size_t count = 0;
  while (count < pending.size() && kind[static_cast<uint8_t>(pending[count])]) ++count;
  text.append(pending.data(), count);
  input_->Skip(count);
}

// The same as the byte-by-byte path of ParseContent below depth 1, for as far as the
// window shows that no entity, line feed or closing tag of this element comes.
void LXMLParser::AppendNestedRun(LXMLString& content, size_t& nesting, bool& sawCarriageReturn) {
  const std::string_view pending = input_->Pending();
  size_t count = 0;
  for (; count < pending.size(); ++count) {
    const char c = pending[count];
    if (kOrdinaryContent[static_cast<uint8_t>(c)]) continue;
    if (c == '\r') {
      sawCarriageReturn = true;
      continue;
    }
    if (c != '<' || count + 1 == pending.size()) break;
    if (pending[count + 1] != '/') {
      ++nesting;
    } else if (nesting > 0) {
      --nesting;
    } else {
      break;
    }
  }
  content.append(pending.data(), count);
  input_->Skip(count);
}

std::unique_ptr<LXMLTag> ParseMarkup(std::string_view text, int depth) {
  LXMLParser parser(std::make_unique<MemoryInputBuffer>(text));
  return parser.Parse(depth);
}

// Hexadecimal data

std::string EncodeHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<uint8_t>(byte);
    hex.push_back(kHexDigits[value >> 4]);
    hex.push_back(kHexDigits[value & 0x0F]);
  }
  return hex;
}

std::string DecodeHex(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(static_cast<unsigned char>(text[i]));
    const int low = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
    bytes.push_back(static_cast<char>(static_cast<uint8_t>(16 * high + low)));
  }
  return bytes;
}

// Writing

StorageTextWriter::StorageTextWriter(std::string_view typeName, size_t expectedSize) : typeName_(typeName) {
  text_.reserve(expectedSize);
  text_ += '<';
  text_ += typeName;
  text_ += '>';
}

StorageTextWriter& StorageTextWriter::Text(std::string_view text) {
  text_ += text;
  return *this;
}

StorageTextWriter& StorageTextWriter::Field(std::string_view name, std::string_view content) {
  text_ += '<';
  text_ += name;
  text_ += '>';
  text_ += content;
  text_ += "</";
  text_ += name;
  text_ += '>';
  return *this;
}

StorageTextWriter& StorageTextWriter::Field(std::string_view name, int64_t number) {
  return Field(name, std::to_string(number));
}

std::string StorageTextWriter::Finish() {
  text_ += "</";
  text_ += typeName_;
  text_ += '>';
  return std::move(text_);
}

// Escaping

std::string EscapeMarkup(std::string_view leaf) {
  std::string escaped;
  escaped.reserve(leaf.size());
  for (const char c : leaf) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped.push_back(c); break;
    }
  }
  return escaped;
}

std::string EmbedStorageText(std::string_view nested) {
  std::string embedded;
  embedded.reserve(nested.size());
  for (const char c : nested) {
    if (c == '&') {
      embedded += "&amp;";
    } else {
      embedded.push_back(c);
    }
  }
  return embedded;
}

}  // namespace pelo
