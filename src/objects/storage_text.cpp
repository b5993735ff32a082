#include "objects/storage_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <vector>

namespace pelo {

namespace {

using ByteClass = std::array<bool, 256>;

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

struct Entity {
  std::string_view name;
  char byte;
};
constexpr Entity kEntities[] = {
    {"amp", '&'}, {"apos", '\''}, {"gt", '>'}, {"lt", '<'}, {"quot", '"'},
};

// An ampersand escaped more than twice is written "&amp" and the number of escapes, so
// that nested storage texts do not grow by a word per ampersand at every level. Escaped
// once or twice it is written out as it always was, "&amp;" and "&amp;amp;".
constexpr std::string_view kAmpersandWord = "amp;";
constexpr size_t kFewestCountedEscapes = 3;
constexpr size_t kMostCountedEscapes = 9999;
constexpr size_t kLongestEntity = 7;  // "amp9999"

// The escapes of an ampersand written in counted form, "amp" then the number without
// leading zeros; nothing for any other entity name.
std::optional<size_t> CountedEscapes(std::string_view entity) {
  constexpr std::string_view kPrefix = "amp";
  if (!entity.starts_with(kPrefix) || entity.size() == kPrefix.size() ||
      entity.size() > kLongestEntity || entity[kPrefix.size()] == '0') {
    return std::nullopt;
  }
  size_t escapes = 0;
  for (const char c : entity.substr(kPrefix.size())) {
    if (!IsDigit(c)) return std::nullopt;
    escapes = escapes * 10 + static_cast<size_t>(c - '0');
  }
  if (escapes < kFewestCountedEscapes) return std::nullopt;
  return escapes;
}

// An ampersand escaped `escapes` times, in the shortest form that reads back the same.
void AppendEscapedAmpersand(std::string& text, size_t escapes) {
  text += '&';
  if (escapes < kFewestCountedEscapes) {
    for (size_t i = 0; i < escapes; ++i) text += kAmpersandWord;
    return;
  }
  text += "amp";
  text += std::to_string(escapes);
  text += ';';
}

// What starts at an ampersand of a text: how often it has been escaped, whether in
// counted form ("&amp3;") or written out ("&amp;amp;"), and how many bytes that takes.
struct EscapedAmpersand {
  size_t escapes;
  bool counted;
  size_t length;
};

EscapedAmpersand ReadEscapedAmpersand(std::string_view text) {
  const size_t semicolon = text.substr(0, kLongestEntity + 2).find(';');
  if (semicolon != std::string_view::npos) {
    if (const std::optional<size_t> escapes = CountedEscapes(text.substr(1, semicolon - 1))) {
      return {*escapes, true, semicolon + 1};
    }
  }
  EscapedAmpersand ampersand{0, false, 1};
  while (text.substr(ampersand.length, kAmpersandWord.size()) == kAmpersandWord) {
    ++ampersand.escapes;
    ampersand.length += kAmpersandWord.size();
  }
  return ampersand;
}

// Escapes every ampersand of a text once more, so that one parse gives the text back
// exactly. An ampersand in counted form, or written out at most twice, takes its next
// escape in the shortest form, since one parse turns that back into what it was. Any
// other takes one "&amp;" the old way and what followed it stays as it was: a count
// past the largest, and one written out three times or more, which a text holds when it
// was written before counts were, or when a string in it reads that way itself.
void AppendEscapingAmpersands(std::string& escaped, std::string_view text, bool escapeMarkup) {
  for (size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '&') {
      const EscapedAmpersand ampersand = ReadEscapedAmpersand(text.substr(at));
      const size_t limit = ampersand.counted ? kMostCountedEscapes : kFewestCountedEscapes;
      if (ampersand.escapes < limit) {
        AppendEscapedAmpersand(escaped, ampersand.escapes + 1);
        at += ampersand.length;
      } else {
        escaped += "&amp;";
        ++at;
      }
      continue;
    }
    if (escapeMarkup && c == '<') {
      escaped += "&lt;";
    } else if (escapeMarkup && c == '>') {
      escaped += "&gt;";
    } else {
      escaped.push_back(c);
    }
    ++at;
  }
}

constexpr char kHexDigits[] = "0123456789abcdef";

// Anything below 'a' counts as a decimal digit, as old texts were always decoded: other
// digits give garbage, but the same garbage.
int HexDigitValue(unsigned char c) { return c < 'a' ? c - '0' : c - 'a' + 10; }

// The content of an element that was opened and closed with nothing between: empty, but
// there, unlike the content of the empty form.
constexpr std::string_view kEmptyContent{"", 0};

}  // namespace

// The storage of one tree: its elements, the lists of their children and attributes, and
// the bytes of whatever text had to be rewritten or copied, carved out of a few large
// blocks that all go at once with the tree.
class MarkupStorage {
 public:
  MarkupStorage() = default;
  MarkupStorage(const MarkupStorage&) = delete;
  MarkupStorage& operator=(const MarkupStorage&) = delete;

  LXMLTag* NewTag() { return new (Allocate(sizeof(LXMLTag), alignof(LXMLTag))) LXMLTag; }

  template <class T>
  const T* Copy(std::span<const T> items) {
    if (items.empty()) return nullptr;
    T* copy = static_cast<T*>(Allocate(items.size_bytes(), alignof(T)));
    std::uninitialized_copy(items.begin(), items.end(), copy);
    return copy;
  }

  std::string_view Copy(std::string_view bytes) {
    if (bytes.empty()) return kEmptyContent;
    char* copy = static_cast<char*>(Allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
  }

  // A root for the caller to own: a copy of the root built in the storage, which takes
  // the storage along.
  static std::unique_ptr<LXMLTag> HandOut(const LXMLTag& root, std::unique_ptr<MarkupStorage> storage) {
    std::unique_ptr<LXMLTag> owner(new LXMLTag);
    owner->name_ = root.name_;
    owner->content_ = root.content_;
    owner->attributes_ = root.attributes_;
    owner->attributeCount_ = root.attributeCount_;
    owner->children_ = root.children_;
    owner->childCount_ = root.childCount_;
    owner->storage_ = storage.release();
    return owner;
  }

  // Forgets everything, to build another tree in the largest block.
  void Reset() {
    if (blocks_.empty()) return;
    Block last = std::move(blocks_.back());
    blocks_.clear();
    next_ = last.bytes.get();
    end_ = next_ + last.size;
    blocks_.push_back(std::move(last));
  }

 private:
  static constexpr size_t kFirstBlockSize = 2048;
  static constexpr size_t kLargestBlockSize = size_t{1} << 20;

  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    size_t size;
  };

  void* Allocate(size_t size, size_t alignment) {
    const size_t padding = -reinterpret_cast<uintptr_t>(next_) & (alignment - 1);
    if (padding + size > static_cast<size_t>(end_ - next_)) return AllocateInNewBlock(size);
    std::byte* at = next_ + padding;
    next_ = at + size;
    return at;
  }

  // Blocks are aligned for anything the tree holds.
  void* AllocateInNewBlock(size_t size) {
    const size_t blockSize = std::max(nextBlockSize_, size);
    nextBlockSize_ = std::min(2 * nextBlockSize_, kLargestBlockSize);
    blocks_.push_back({std::unique_ptr<std::byte[]>(new std::byte[blockSize]), blockSize});
    next_ = blocks_.back().bytes.get() + size;
    end_ = blocks_.back().bytes.get() + blockSize;
    return blocks_.back().bytes.get();
  }

  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  std::byte* end_ = nullptr;
  size_t nextBlockSize_ = kFirstBlockSize;
};

// LXMLTag

LXMLTag::~LXMLTag() { delete storage_; }

const LXMLTag* LXMLTag::FindChild(std::string_view name) const {
  for (const LXMLTag* child : Children()) {
    if (child->name_ == name) return child;
  }
  return nullptr;
}

const LXMLTag* LXMLTag::FirstChild() const {
  childCursor_ = 0;
  return NextChild();
}

const LXMLTag* LXMLTag::NextChild() const {
  return childCursor_ < childCount_ ? children_[childCursor_++] : nullptr;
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

// Sources of bytes for the parser. Each delivers bytes one at a time (Get, Peek) and
// shows the run of bytes it holds at once (Available, Skip) for the loops that take
// whole runs. A source whose bytes outlive the tree lets the tree point into them.

namespace {

// A text in memory, read where it lies.
class TextSource {
 public:
  static constexpr bool kBytesOutliveTree = true;

  explicit TextSource(std::string_view text) : next_(text.data()), end_(text.data() + text.size()) {}

  int Get() { return next_ < end_ ? static_cast<uint8_t>(*next_++) : kEndOfInput; }
  int Peek() const { return next_ < end_ ? static_cast<uint8_t>(*next_) : kEndOfInput; }
  std::string_view Available() const { return {next_, static_cast<size_t>(end_ - next_)}; }
  void Skip(size_t count) { next_ += count; }

 private:
  const char* next_;
  const char* end_;
};

}  // namespace

// An input buffer's window, refilled as it is used up.
class LXMLParser::WindowSource {
 public:
  static constexpr bool kBytesOutliveTree = false;

  explicit WindowSource(InputBuffer& input) : input_(input) {}

  int Get() { return input_.GetChar(); }
  int Peek() { return input_.PeekChar(); }
  std::string_view Available() {
    if (input_.Pending().empty()) input_.PeekChar();
    return input_.Pending();
  }
  void Skip(size_t count) { input_.Skip(count); }

 private:
  InputBuffer& input_;
};

namespace {

// The content of one element as it is read. While it is one run of the source's own
// bytes and those outlive the tree, it stays a view of them; once anything is rewritten
// (an entity, a line end), pieced together around child elements or taken from a source
// that does not last, it is built in scratch space and copied into the tree at the end.
template <bool kViewsLast>
class ElementText {
 public:
  explicit ElementText(std::string& scratch) : scratch_(scratch) { scratch_.clear(); }

  void Append(std::string_view run) {
    if (run.empty()) return;
    if constexpr (kViewsLast) {
      if (!built_) {
        if (view_.empty()) {
          view_ = run;
          return;
        }
        if (view_.data() + view_.size() == run.data()) {
          view_ = {view_.data(), view_.size() + run.size()};
          return;
        }
        Build();
      }
    }
    scratch_.append(run);
  }

  void Push(char c) {
    if (!built_) Build();
    scratch_.push_back(c);
  }

  std::string_view Finish(MarkupStorage& storage) {
    if (built_) return storage.Copy(scratch_);
    return view_.empty() ? kEmptyContent : view_;
  }

 private:
  void Build() {
    scratch_.assign(view_);
    built_ = true;
  }

  std::string& scratch_;
  std::string_view view_;
  bool built_ = !kViewsLast;
};

// Bytes of the given class at the head of a run.
size_t LengthOfRun(std::string_view run, const ByteClass& kind) {
  size_t count = 0;
  while (count < run.size() && kind[static_cast<uint8_t>(run[count])]) ++count;
  return count;
}

// Content bytes that go into the content as they are, below depth 1 as well as above it:
// all but entities, line feeds and markup. A carriage return is one of them, and sets the
// flag that drops later line feeds.
size_t LengthOfPlainText(std::string_view run, bool& sawCarriageReturn) {
  size_t count = 0;
  for (; count < run.size(); ++count) {
    const char c = run[count];
    if (kOrdinaryContent[static_cast<uint8_t>(c)]) continue;
    if (c != '\r') break;
    sawCarriageReturn = true;
  }
  return count;
}

// Below depth 1 nested markup is text too, as far as the run shows that no closing tag of
// the element itself comes: the same as the byte-by-byte path of the content loop.
size_t LengthOfNestedText(std::string_view run, size_t& nesting, bool& sawCarriageReturn) {
  size_t count = 0;
  for (; count < run.size(); ++count) {
    const char c = run[count];
    if (kOrdinaryContent[static_cast<uint8_t>(c)]) continue;
    if (c == '\r') {
      sawCarriageReturn = true;
      continue;
    }
    if (c != '<' || count + 1 == run.size()) break;
    if (run[count + 1] != '/') {
      ++nesting;
    } else if (nesting > 0) {
      --nesting;
    } else {
      break;
    }
  }
  return count;
}

}  // namespace

// Builds the tree of one parse from a source; see TextSource and LXMLParser::WindowSource.
template <class Source>
class TreeBuilder {
 public:
  static constexpr bool kViewsLast = Source::kBytesOutliveTree;

  TreeBuilder(Source& source, MarkupStorage& storage) : source_(source), storage_(storage) {}

  // The root element, built in the storage, or null.
  const LXMLTag* Parse(int depth, bool& error, bool& lastWasElement);

 private:
  LXMLTag* ParseElement(int depth, size_t level);
  bool ParseAttributes(LXMLTag& tag);
  bool ParseContent(LXMLTag& tag, int depth, size_t level);
  bool ParseEntity(ElementText<kViewsLast>& text);
  bool ParseClosingTag(std::string_view name);
  int ReadName(std::string_view& name, bool keep);
  bool ReadAttributeValue(std::string_view& value, int& c);
  bool SkipDeclaration();
  std::string& Scratch(size_t level);

  Source& source_;
  MarkupStorage& storage_;
  std::vector<const LXMLTag*> children_;  // of the elements being read, innermost last
  std::vector<LXMLAttribute> attributes_;
  std::deque<std::string> scratch_;  // one per level of elements being read
  std::string nameScratch_;
};

template <class Source>
const LXMLTag* TreeBuilder<Source>::Parse(int depth, bool& error, bool& lastWasElement) {
  // Bounds the recursion whatever the caller asks for.
  depth = std::min(depth, kUnlimitedParseDepth);
  LXMLTag* root = nullptr;
  while (!error) {
    const int c = source_.Get();
    if (c == kEndOfInput) break;
    if (c == '<') {
      const int next = source_.Peek();
      if (next == '!' || next == '?') {
        lastWasElement = false;
        if (!SkipDeclaration()) error = true;
      } else {
        // A later root replaces an earlier one; a failed one leaves none.
        storage_.Reset();
        children_.clear();
        root = ParseElement(depth, 0);
        lastWasElement = root != nullptr;
        if (!root) error = true;
      }
    } else if (c == '>') {
      error = true;
    }
  }
  if (!lastWasElement) error = true;
  return root;
}

// The '<' has been read.
template <class Source>
LXMLTag* TreeBuilder<Source>::ParseElement(int depth, size_t level) {
  LXMLTag* tag = storage_.NewTag();
  const int c = ReadName(tag->name_, true);
  bool complete = false;
  if (c == '/') {
    complete = source_.Get() == '>';
  } else if (c == '>') {
    complete = ParseContent(*tag, depth, level);
  } else if (c == ' ') {
    complete = ParseAttributes(*tag) && ParseContent(*tag, depth, level);
  }
  return complete ? tag : nullptr;
}

// Attributes are separated by exactly one blank and end with the '>' that opens the
// content; the empty form cannot follow them.
template <class Source>
bool TreeBuilder<Source>::ParseAttributes(LXMLTag& tag) {
  attributes_.clear();
  for (;;) {
    std::string_view name;
    std::string_view value;
    if (ReadName(name, true) != '=') return false;
    int c = kEndOfInput;
    if (!ReadAttributeValue(value, c)) return false;
    attributes_.push_back({name, value});
    if (c == '>') break;
    if (c != ' ') return false;
  }
  if (attributes_.size() > std::numeric_limits<uint32_t>::max()) return false;
  tag.attributes_ = storage_.Copy(std::span<const LXMLAttribute>(attributes_));
  tag.attributeCount_ = static_cast<uint32_t>(attributes_.size());
  return true;
}

// Quoted, every byte up to the same quote; unquoted, a run of digits. c is the byte after
// the value.
template <class Source>
bool TreeBuilder<Source>::ReadAttributeValue(std::string_view& value, int& c) {
  const int first = source_.Peek();
  const bool quoted = first == '"' || first == '\'';
  ByteClass kind{};
  if (quoted) {
    source_.Get();
    kind.fill(true);
    kind[static_cast<uint8_t>(first)] = false;
  } else {
    for (size_t digit = '0'; digit <= '9'; ++digit) kind[digit] = true;
  }
  nameScratch_.clear();
  for (;;) {
    const std::string_view available = source_.Available();
    const size_t count = LengthOfRun(available, kind);
    if constexpr (kViewsLast) {
      value = available.substr(0, count);
    } else {
      nameScratch_.append(available.substr(0, count));
    }
    source_.Skip(count);
    if (kViewsLast || count < available.size() || available.empty()) break;
  }
  if constexpr (!kViewsLast) value = storage_.Copy(nameScratch_);
  c = source_.Get();
  if (quoted) {
    if (c == kEndOfInput) return false;
    c = source_.Get();  // the closing quote has been read
  }
  return true;
}

// Below depth 1 nested markup stays text: a counter of open elements decides which
// closing tag is this element's own.
template <class Source>
bool TreeBuilder<Source>::ParseContent(LXMLTag& tag, int depth, size_t level) {
  ElementText<kViewsLast> text(Scratch(level));
  const size_t firstChild = children_.size();
  size_t nesting = 0;
  bool sawCarriageReturn = false;
  for (;;) {
    const std::string_view available = source_.Available();
    const size_t count = depth < 1 ? LengthOfNestedText(available, nesting, sawCarriageReturn)
                                   : LengthOfPlainText(available, sawCarriageReturn);
    text.Append(available.substr(0, count));
    source_.Skip(count);
    const int c = source_.Get();
    switch (c) {
      case kEndOfInput:
        return false;
      case '&':
        if (!ParseEntity(text)) return false;
        break;
      case '<':
        if (source_.Peek() == '/') {
          if (depth < 1 && nesting > 0) {
            --nesting;
            text.Push('<');
            break;
          }
          source_.Get();
          if (!ParseClosingTag(tag.name_)) return false;
          const size_t childCount = children_.size() - firstChild;
          if (childCount > std::numeric_limits<uint32_t>::max()) return false;
          tag.content_ = text.Finish(storage_);
          tag.children_ = storage_.Copy(std::span<const LXMLTag* const>(children_).subspan(firstChild));
          tag.childCount_ = static_cast<uint32_t>(childCount);
          children_.resize(firstChild);
          return true;
        }
        if (depth < 1) {
          ++nesting;
          text.Push('<');
        } else {
          const LXMLTag* child = ParseElement(depth - 1, level + 1);
          if (!child) return false;
          children_.push_back(child);
        }
        break;
      // Once a carriage return has been seen, line feeds are taken for the second
      // half of CR LF pairs and dropped, to the end of this element.
      case '\r':
        text.Push('\r');
        sawCarriageReturn = true;
        break;
      case '\n':
        if (!sawCarriageReturn) text.Push('\r');
        break;
      default:
        text.Push(static_cast<char>(c));
        break;
    }
  }
}

// The '&' has been read.
template <class Source>
bool TreeBuilder<Source>::ParseEntity(ElementText<kViewsLast>& text) {
  char name[kLongestEntity];
  size_t length = 0;
  for (int c = source_.Get(); c != ';'; c = source_.Get()) {
    if (c == kEndOfInput || length == kLongestEntity) return false;
    name[length++] = static_cast<char>(c);
  }
  const std::string_view entity(name, length);
  for (const Entity& known : kEntities) {
    if (known.name == entity) {
      text.Push(known.byte);
      return true;
    }
  }
  const std::optional<size_t> escapes = CountedEscapes(entity);
  if (!escapes) return false;
  std::string fewer;
  AppendEscapedAmpersand(fewer, *escapes - 1);
  for (const char c : fewer) text.Push(c);
  return true;
}

// The "</" has been read.
template <class Source>
bool TreeBuilder<Source>::ParseClosingTag(std::string_view name) {
  std::string_view closingName;
  return ReadName(closingName, false) == '>' && closingName == name;
}

// Reads the longest run of name bytes and returns the byte after it, consumed. A name
// not kept may be a view of scratch space that the next name reuses.
template <class Source>
int TreeBuilder<Source>::ReadName(std::string_view& name, bool keep) {
  if constexpr (kViewsLast) {
    const std::string_view available = source_.Available();
    name = available.substr(0, LengthOfRun(available, kNameBytes));
    source_.Skip(name.size());
  } else {
    nameScratch_.clear();
    for (;;) {
      const std::string_view available = source_.Available();
      const size_t count = LengthOfRun(available, kNameBytes);
      nameScratch_.append(available.substr(0, count));
      source_.Skip(count);
      if (count < available.size() || available.empty()) break;
    }
    name = keep ? storage_.Copy(nameScratch_) : std::string_view(nameScratch_);
  }
  return source_.Get();
}

// The '<' has been read and '!' or '?' follows; skips to the '>' that balances it.
template <class Source>
bool TreeBuilder<Source>::SkipDeclaration() {
  size_t level = 1;
  for (;;) {
    const int c = source_.Get();
    if (c == kEndOfInput) return false;
    if (c == '<') {
      ++level;
    } else if (c == '>' && --level == 0) {
      return true;
    }
  }
}

template <class Source>
std::string& TreeBuilder<Source>::Scratch(size_t level) {
  while (scratch_.size() <= level) scratch_.emplace_back();
  return scratch_[level];
}

// LXMLParser

namespace {

template <class Source>
std::unique_ptr<LXMLTag> ParseTree(Source& source, int depth, bool& error, bool& lastWasElement) {
  auto storage = std::make_unique<MarkupStorage>();
  const LXMLTag* root = TreeBuilder<Source>(source, *storage).Parse(depth, error, lastWasElement);
  return root ? MarkupStorage::HandOut(*root, std::move(storage)) : nullptr;
}

}  // namespace

LXMLParser::LXMLParser(std::unique_ptr<InputBuffer> input) : input_(std::move(input)) {}

std::unique_ptr<LXMLTag> LXMLParser::Parse(int depth) {
  if (!input_) return nullptr;
  WindowSource source(*input_);
  return ParseTree(source, depth, error_, lastWasElement_);
}

std::unique_ptr<LXMLTag> ParseMarkup(std::string_view text, int depth) {
  TextSource source(text);
  bool error = false;
  bool lastWasElement = false;
  return ParseTree(source, depth, error, lastWasElement);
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

// Numbers

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips the white space and the sign before a number.
std::string_view StartOfNumber(std::string_view text, bool& negative) {
  size_t at = 0;
  while (at < text.size() && IsWhiteSpace(text[at])) ++at;
  negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  return text.substr(at);
}

template <class Integer>
std::optional<Integer> ReadInteger(std::string_view text) {
  bool negative;
  const std::string_view digits = StartOfNumber(text, negative);
  if (digits.empty() || !IsDigit(digits.front())) return std::nullopt;
  // The largest magnitude the type holds with this sign; more digits only saturate.
  using Magnitude = std::make_unsigned_t<Integer>;
  Magnitude limit = std::numeric_limits<Integer>::max();
  if (negative) limit = std::is_signed_v<Integer> ? limit + 1 : 0;
  Magnitude magnitude = 0;
  for (size_t at = 0; at < digits.size() && IsDigit(digits[at]); ++at) {
    const auto digit = static_cast<Magnitude>(digits[at] - '0');
    if (magnitude > limit / 10 || (magnitude == limit / 10 && digit > limit % 10)) {
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  return static_cast<Integer>(negative ? Magnitude{0} - magnitude : magnitude);
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether a number that a float cannot hold lies above its range rather than below it:
// where its first significant digit stands, moved by its exponent.
bool LiesAboveRange(std::string_view number, bool hex) {
  const auto isDigit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
  int64_t place = 0;
  bool significant = false;
  size_t at = 0;
  for (; at < number.size() && isDigit(number[at]); ++at) {
    significant = significant || number[at] != '0';
    if (significant) ++place;
  }
  if (at < number.size() && number[at] == '.') {
    for (++at; at < number.size() && isDigit(number[at]) && !significant; ++at) {
      if (number[at] == '0') {
        --place;
      } else {
        significant = true;
      }
    }
    while (at < number.size() && isDigit(number[at])) ++at;
  }
  // The exponent letter, then a sign and digits, as far as from_chars took them.
  constexpr int64_t kFarOutside = int64_t{1} << 40;
  int64_t exponent = 0;
  bool negativeExponent = false;
  if (++at < number.size() && (number[at] == '+' || number[at] == '-')) negativeExponent = number[at++] == '-';
  for (; at < number.size() && IsDigit(number[at]); ++at) {
    exponent = std::min(exponent * 10 + (number[at] - '0'), kFarOutside);
  }
  if (negativeExponent) exponent = -exponent;
  return (hex ? 4 * place : place) + exponent > 0;
}

}  // namespace

std::optional<int32_t> ReadInt32(std::string_view text) { return ReadInteger<int32_t>(text); }
std::optional<int64_t> ReadInt64(std::string_view text) { return ReadInteger<int64_t>(text); }
std::optional<uint32_t> ReadUInt32(std::string_view text) { return ReadInteger<uint32_t>(text); }

std::optional<int16_t> ReadInt16(std::string_view text) {
  std::optional<int32_t> value = ReadInt32(text);
  if (!value) return std::nullopt;
  return static_cast<int16_t>(std::clamp<int32_t>(*value, INT16_MIN, INT16_MAX));
}

std::optional<float> ReadFloat(std::string_view text) {
  bool negative;
  const std::string_view number = StartOfNumber(text, negative);
  // from_chars takes a minus of its own, which would make "--1" a number.
  if (number.empty() || number.front() == '+' || number.front() == '-') return std::nullopt;
  const char* const end = number.data() + number.size();
  float value = 0;
  std::from_chars_result result{};
  std::string_view taken;
  const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X') &&
                   number[2] != '+' && number[2] != '-';
  if (hex) {
    result = std::from_chars(number.data() + 2, end, value, std::chars_format::hex);
    // "0x" without hexadecimal digits after it is the number 0 and a letter.
    if (result.ec == std::errc::invalid_argument) return negative ? -0.0f : 0.0f;
    taken = std::string_view(number.data() + 2, static_cast<size_t>(result.ptr - number.data() - 2));
  } else {
    result = std::from_chars(number.data(), end, value);
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    taken = std::string_view(number.data(), static_cast<size_t>(result.ptr - number.data()));
  }
  if (result.ec == std::errc::result_out_of_range) {
    value = LiesAboveRange(taken, hex) ? std::numeric_limits<float>::infinity() : 0.0f;
  }
  return negative ? -value : value;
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
  AppendEscapingAmpersands(escaped, leaf, true);
  return escaped;
}

std::string EmbedStorageText(std::string_view nested) {
  std::string embedded;
  embedded.reserve(nested.size());
  AppendEscapingAmpersands(embedded, nested, false);
  return embedded;
}

}  // namespace pelo
