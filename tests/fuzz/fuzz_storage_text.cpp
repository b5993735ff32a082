// Feeds arbitrary bytes to the storage text parser at every depth the classes use and
// at the unlimited depth, then walks whatever tree comes back. Each text is also parsed
// from a source that delivers one byte per read, which keeps the parser off its fast
// paths over the window: both ways must build the same tree. The same bytes taken for a
// string field must read back through the escaping of leaves and of nested texts.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "objects/storage_text.h"

namespace {

class ByteByByteInput : public pelo::InputBuffer {
 public:
  explicit ByteByByteInput(std::string_view bytes) : bytes_(bytes) {}

 protected:
  size_t Read(uint8_t* destination, size_t maximum) override {
    if (maximum == 0 || offset_ == bytes_.size()) return 0;
    *destination = static_cast<uint8_t>(bytes_[offset_++]);
    return 1;
  }

 private:
  std::string_view bytes_;
  size_t offset_ = 0;
};

// Walks the whole tree, checks what must hold of any tree, and returns it as one text.
std::string Walk(const pelo::LXMLTag& tag) {
  std::string description = tag.Name();
  for (const pelo::LXMLAttribute& attribute : tag.Attributes()) {
    description += ' ' + std::string(attribute.name) + '=' + std::string(attribute.value);
  }
  if (tag.HasContent()) {
    description += '{' + std::string(tag.Content()) + '}';
  } else if (!tag.Content().empty()) {
    __builtin_trap();
  }
  size_t cursorCount = 0;
  for (const pelo::LXMLTag* child = tag.FirstChild(); child; child = tag.NextChild()) {
    if (tag.FindChild(child->Name()) == nullptr) __builtin_trap();
    ++cursorCount;
  }
  if (cursorCount != tag.Children().size()) __builtin_trap();
  for (const auto& child : tag.Children()) description += '(' + Walk(*child) + ')';
  return description;
}

std::string Describe(std::unique_ptr<pelo::LXMLTag> root) {
  return root ? Walk(*root) : std::string("null");
}

// The content of "<a>" + inner + "</a>", parsed as a field is: with depth 0.
std::string ContentAround(const std::string& inner) {
  const std::string text = "<a>" + inner + "</a>";
  const auto root = pelo::ParseMarkup(text, 0);
  if (!root) __builtin_trap();
  return std::string(root->Content());
}

// A leaf escaped reads back as it was; a text holding it, embedded a few times over,
// reads back one level at a time exactly as it was embedded. Line feeds are left out:
// they are rewritten, not escaped.
void CheckEscaping(std::string_view bytes) {
  std::string leaf(bytes);
  std::erase(leaf, '\n');
  std::string text = "<v>" + pelo::EscapeMarkup(leaf) + "</v>";
  if (ContentAround(pelo::EscapeMarkup(leaf)) != leaf) __builtin_trap();
  for (int level = 0; level < 4; ++level) {
    std::string embedded = pelo::EmbedStorageText(text);
    if (ContentAround(embedded) != text) __builtin_trap();
    text = "<v>" + embedded + "</v>";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const int depth : {0, 1, 2, pelo::kUnlimitedParseDepth}) {
    const std::string fast = Describe(pelo::ParseMarkup(text, depth));
    pelo::LXMLParser slowParser(std::make_unique<ByteByByteInput>(text));
    if (Describe(slowParser.Parse(depth)) != fast) __builtin_trap();
  }
  CheckEscaping(text);
  return 0;
}
