// URL texts: parsing, composing, escaping and decoding any bytes, and the file URLs they
// make. Each stage's result is checked against what it promises.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "net/file_paths.h"
#include "net/url_text.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  url_text::Parts parts = url_text::Parse(text);
  const std::string composed = url_text::Compose(parts);
  // Parsing finds pieces of the text: each of the five is no longer than it.
  Check(composed.size() <= 5 * text.size() + 4);

  const std::string escaped = url_text::Escape(text);
  for (char c : escaped) Check(c > 0x20 && c < 0x7F);
  // What escaping wrote decodes to the bytes it was given.
  if (text.find('\0') == std::string_view::npos) Check(url_text::PercentDecode(escaped) == std::string(text));
  std::optional<std::string> decoded = url_text::PercentDecode(text);
  if (decoded) Check(decoded->size() <= text.size() && decoded->find('\0') == std::string::npos);

  // Whatever a file URL says, the item it names lies in the folder it starts in.
  const FileFolders folders{"/files", std::filesystem::path("/home/me")};
  if (std::optional<std::filesystem::path> item = FileURLToPath(text, folders)) {
    const std::string path = item->string();
    Check(path.starts_with("/files") || path.starts_with("/home/me"));
    Check(path.find("/../") == std::string::npos && !path.ends_with("/.."));
    if (path.starts_with("/files")) {
      std::optional<std::string> url = PathToFileURL(*item, false, folders.files);
      Check(url.has_value());
      Check(FileURLToPath(*url, folders) == item);
    }
  }
  return 0;
}
