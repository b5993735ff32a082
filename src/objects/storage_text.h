#pragma once
// The storage text: the small markup every object is written as, its parser, and the
// hexadecimal form of binary fields.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelo {

using LXMLString = std::string;

struct LXMLAttribute {
  LXMLString name;
  LXMLString value;
};

// One parsed element.
class LXMLTag {
 public:
  LXMLTag() = default;
  LXMLTag(const LXMLTag&) = delete;
  LXMLTag& operator=(const LXMLTag&) = delete;

  const LXMLString& Name() const { return name_; }
  // False for an element written in the empty form <a/>.
  bool HasContent() const { return hasContent_; }
  const LXMLString& Content() const { return content_; }
  const std::vector<LXMLAttribute>& Attributes() const { return attributes_; }
  const std::vector<std::unique_ptr<LXMLTag>>& Children() const { return children_; }
  const LXMLTag* FindChild(std::string_view name) const;

  // Cursor over the children: FirstChild restarts it.
  const LXMLTag* FirstChild();
  const LXMLTag* NextChild();

  // Builders, used by the parser.
  LXMLString& MutableName() { return name_; }
  void SetContent(LXMLString content);
  void AddAttribute(LXMLAttribute attribute) { attributes_.push_back(std::move(attribute)); }
  void AddChild(std::unique_ptr<LXMLTag> child) { children_.push_back(std::move(child)); }

 private:
  LXMLString name_;
  std::vector<LXMLAttribute> attributes_;
  std::vector<std::unique_ptr<LXMLTag>> children_;
  LXMLString content_;
  bool hasContent_ = false;
  size_t childCursor_ = 0;
};

constexpr int kEndOfInput = -1;

// The parser's byte source: a fixed window refilled through Read. The first two bytes
// of the window are kept free so that bytes just read can be pushed back.
class InputBuffer {
 public:
  static constexpr size_t kWindowSize = 1024;
  static constexpr size_t kPushBackRoom = 2;

  InputBuffer() = default;
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;
  virtual ~InputBuffer();

  // Every byte, 0xFF included, comes out as 0..255; kEndOfInput only at the end.
  int GetChar() { return next_ < end_ ? window_[next_++] : Refill(); }
  int PeekChar() {
    if (next_ < end_) return window_[next_];
    const int c = Refill();
    if (c != kEndOfInput) --next_;
    return c;
  }
  void UngetChar(int c);

 protected:
  // Delivers up to maximum bytes into destination; 0 at the end of the data.
  virtual size_t Read(uint8_t* destination, size_t maximum) = 0;

 private:
  friend class LXMLParser;

  int Refill();
  // The bytes of the window not read yet, for callers that take whole runs at once.
  std::string_view Pending() const {
    return {reinterpret_cast<const char*>(window_ + next_), end_ - next_};
  }
  void Skip(size_t count) { next_ += count; }

  uint8_t window_[kWindowSize];
  size_t next_ = kPushBackRoom;
  size_t end_ = kPushBackRoom;
  bool exhausted_ = false;
};

// Reads from its own copy, so the caller's bytes may change or go away.
class MemoryInputBuffer : public InputBuffer {
 public:
  explicit MemoryInputBuffer(std::string_view bytes) : bytes_(bytes) {}

 protected:
  size_t Read(uint8_t* destination, size_t maximum) override;

 private:
  std::string bytes_;
  size_t offset_ = 0;
};

// A file that cannot be opened reads as empty.
class FileInputBuffer : public InputBuffer {
 public:
  explicit FileInputBuffer(const std::filesystem::path& path);
  ~FileInputBuffer() override;

 protected:
  size_t Read(uint8_t* destination, size_t maximum) override;

 private:
  std::FILE* file_;
};

// "No depth limit": every element nested this deep or less is built as an element.
constexpr int kUnlimitedParseDepth = 512;

// A set of bytes, for scanning runs of them.
using ByteClass = std::array<bool, 256>;

class LXMLParser {
 public:
  explicit LXMLParser(std::unique_ptr<InputBuffer> input);

  // The root element, or null. Elements nested deeper than depth stay text in the
  // content of their parent. After an error only a root completed before it survives,
  // and every later call returns null.
  std::unique_ptr<LXMLTag> Parse(int depth);

 private:
  std::unique_ptr<LXMLTag> ParseElement(int depth);
  bool ParseAttributes(LXMLTag& tag);
  bool ParseContent(LXMLTag& tag, int depth);
  bool ParseEntity(LXMLString& content);
  bool ParseClosingTag(const LXMLString& name);
  int ReadName(LXMLString& name);
  bool SkipDeclaration();
  void AppendRun(LXMLString& text, const ByteClass& kind);
  void AppendNestedRun(LXMLString& content, size_t& nesting, bool& sawCarriageReturn);

  std::unique_ptr<InputBuffer> input_;
  LXMLString closingName_;  // reused for every closing tag
  bool error_ = false;
  bool lastWasElement_ = false;
};

std::unique_ptr<LXMLTag> ParseMarkup(std::string_view text, int depth);

// Two lowercase digits per byte, high half first.
std::string EncodeHex(std::string_view bytes);
// Only the digits EncodeHex writes decode correctly; a last odd digit is ignored.
std::string DecodeHex(std::string_view text);

// Writes a storage text: the root element named after the class, holding one element per
// field in the order they are written. Contents are written as they are given; string
// fields go through EscapeMarkup and nested objects through EmbedStorageText first.
class StorageTextWriter {
 public:
  explicit StorageTextWriter(std::string_view typeName, size_t expectedSize = 0);

  StorageTextWriter& Text(std::string_view text);  // as it is, between fields
  StorageTextWriter& Field(std::string_view name, std::string_view content);
  StorageTextWriter& Field(std::string_view name, int64_t number);  // decimal
  StorageTextWriter& Field(std::string_view name, int32_t number) { return Field(name, int64_t{number}); }
  std::string Finish();

 private:
  std::string text_;
  std::string_view typeName_;
};

// A leaf value (a string field) as it is written inside its element.
std::string EscapeMarkup(std::string_view leaf);
// A nested object's storage text as it is written inside its parent's element. Its
// markup stays as it is; only '&' is escaped, so each level of parsing peels one layer.
std::string EmbedStorageText(std::string_view nested);

}  // namespace pelo
