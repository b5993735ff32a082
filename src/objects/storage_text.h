#pragma once
// The storage text: the small markup every object is written as, its parser, the
// hexadecimal form of binary fields, and the readers of numeric fields.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace pelo {

// A name, content or attribute value of a parsed tree: a view of bytes that stays valid
// for as long as the tree does. It converts to std::string wherever an owned copy is
// wanted.
class LXMLString : public std::string_view {
 public:
  using std::string_view::string_view;
  constexpr LXMLString(std::string_view bytes) noexcept : std::string_view(bytes) {}
  operator std::string() const { return std::string(data(), size()); }
};

struct LXMLAttribute {
  LXMLString name;
  LXMLString value;
};

class MarkupStorage;

// One parsed element. The tree lives in storage that its root owns: the root is handed
// out as a std::unique_ptr, every other element is reached through it.
class LXMLTag {
 public:
  LXMLTag(const LXMLTag&) = delete;
  LXMLTag& operator=(const LXMLTag&) = delete;
  ~LXMLTag();

  LXMLString Name() const { return name_; }
  // False for an element written in the empty form <a/>.
  bool HasContent() const { return content_.data() != nullptr; }
  LXMLString Content() const { return content_; }
  std::span<const LXMLAttribute> Attributes() const { return {attributes_, attributeCount_}; }
  std::span<const LXMLTag* const> Children() const { return {children_, childCount_}; }
  const LXMLTag* FindChild(std::string_view name) const;

  // Cursor over the children: FirstChild restarts it. The cursor is iteration state,
  // not part of the element, so a const element has one too.
  const LXMLTag* FirstChild() const;
  const LXMLTag* NextChild() const;

 private:
  template <class Source>
  friend class TreeBuilder;
  friend class LXMLParser;
  friend class MarkupStorage;

  LXMLTag() = default;

  std::string_view name_;
  std::string_view content_;  // no data at all for the empty form
  const LXMLAttribute* attributes_ = nullptr;
  const LXMLTag* const* children_ = nullptr;
  uint32_t attributeCount_ = 0;
  uint32_t childCount_ = 0;
  mutable uint32_t childCursor_ = 0;
  MarkupStorage* storage_ = nullptr;  // the root's alone
};

constexpr int kEndOfInput = -1;

// The parser's byte source for input that is not in memory as a whole, such as a file:
// a fixed window refilled through Read. The first two bytes of the window are kept free
// so that bytes just read can be pushed back.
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

// Parses what an input buffer delivers. The tree it returns holds copies of the bytes it
// needs and outlives the parser.
class LXMLParser {
 public:
  explicit LXMLParser(std::unique_ptr<InputBuffer> input);

  // The root element, or null. Elements nested deeper than depth stay text in the
  // content of their parent. After an error only a root completed before it survives,
  // and every later call returns null.
  std::unique_ptr<LXMLTag> Parse(int depth);

 private:
  class WindowSource;

  std::unique_ptr<InputBuffer> input_;
  bool error_ = false;
  bool lastWasElement_ = false;
};

// Parses a text in memory where it lies: the tree's names and contents point into the
// text wherever they are the text's own bytes, so the text must stay unchanged for as
// long as the tree is used.
std::unique_ptr<LXMLTag> ParseMarkup(std::string_view text, int depth);
// A temporary string would be gone before its tree is read.
template <class Text>
  requires std::is_same_v<std::remove_cv_t<Text>, std::string>
std::unique_ptr<LXMLTag> ParseMarkup(Text&& text, int depth) = delete;

// Two lowercase digits per byte, high half first.
std::string EncodeHex(std::string_view bytes);
// Only the digits EncodeHex writes decode correctly; a last odd digit is ignored.
std::string DecodeHex(std::string_view text);

// The numeric fields of a storage text, read as sscanf's "%d", "%lld", "%u" and "%f"
// read them: white space first, an optional sign, then the longest number that follows;
// nothing without one. Unlike sscanf, a number beyond the type's range is well defined:
// it saturates at the type's limits, and for an unsigned type a negative number gives 0.
// A float beyond its range gives an infinity, one too small for it zero.
std::optional<int32_t> ReadInt32(std::string_view text);
std::optional<int64_t> ReadInt64(std::string_view text);
std::optional<uint32_t> ReadUInt32(std::string_view text);
std::optional<float> ReadFloat(std::string_view text);
// A 16-bit field, read as "%hd" reads it but saturating at the type's limits.
std::optional<int16_t> ReadInt16(std::string_view text);

// A numeric field of a class and the name of its element in the storage text.
template <class T>
struct NamedField {
  std::string_view name;
  T* field;
};

// Reads an element into the field of its name: the number read as the field's type
// reads, a number that does not read leaving the field as it was. False when no field
// has the element's name.
template <class T, size_t N>
bool ReadNamedField(const LXMLTag& tag, const NamedField<T> (&fields)[N]) {
  for (const NamedField<T>& named : fields) {
    if (tag.Name() != named.name) continue;
    std::optional<T> value;
    if constexpr (std::is_same_v<T, int16_t>)
      value = ReadInt16(tag.Content());
    else if constexpr (std::is_same_v<T, int32_t>)
      value = ReadInt32(tag.Content());
    else if constexpr (std::is_same_v<T, int64_t>)
      value = ReadInt64(tag.Content());
    else
      value = ReadFloat(tag.Content());
    if (value) *named.field = *value;
    return true;
  }
  return false;
}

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
// markup stays as it is; only its ampersands are escaped once more, so that each level
// of parsing peels one layer off. An ampersand escaped three times or more is written
// with its count, "&amp3;", so that it does not grow by a word at every level.
std::string EmbedStorageText(std::string_view nested);

}  // namespace pelo
