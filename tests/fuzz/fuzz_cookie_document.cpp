// Feeds arbitrary bytes to the cookie store as its file and as a track document. Whatever
// a store takes in must write out as a document that reads back into the same store, for
// all applications and for one, and the store must count exactly what that document
// takes. The bytes are also offered as a cookie's data and IDs: the store takes any data,
// which reads back unchanged from the store and with its line ends as carriage returns
// from its document.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "cookies/cookie_document.h"
#include "cookies/shared_cookie_store.h"

namespace {

class FixedClock final : public pelo::host::Clock {
 public:
  uint32_t Ticks() const override { return 1000; }
  uint32_t SecondsSince1904() const override { return 3'600'000'000u; }
};

// The stores that only work in memory get a folder that can never be made, so that
// neither reading nor saving touches the disk.
const std::filesystem::path kNoFolder = "/dev/null/pelo-cookies";

// The folder of the store that reads the bytes as its file, removed at exit.
class FileFolder {
 public:
  FileFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelo-cookie-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~FileFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The document read back into an empty store writes out the same, whole and for the
// first application alone.
void CheckRoundTrip(pelo::SharedCookieStore& store, FixedClock& clock) {
  const std::string document = store.WriteCookieDocument(nullptr);
  Check(store.HeldSize() == document.size());
  pelo::SharedCookieStore again(clock, kNoFolder);
  again.ReadCookieDocument(document, nullptr);
  Check(again.WriteCookieDocument(nullptr) == document);

  const std::optional<std::vector<pelo::SCookieContainer>> containers = pelo::ParseCookieDocument(document, nullptr);
  Check(containers.has_value());
  if (containers->empty()) return;
  const std::string& first = containers->front().name;
  pelo::SharedCookieStore one(clock, kNoFolder);
  Check(one.ReadCookieDocument(document, first.c_str()));
  Check(one.WriteCookieDocument(nullptr) == store.WriteCookieDocument(first.c_str()));
}

// Every line end, a line feed alone or a CR LF pair, as one carriage return.
std::string WithReturns(std::string_view text) {
  std::string returns;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '\n') {
      returns += text[k];
    } else if (k == 0 || text[k - 1] != '\r') {
      returns += '\r';
    }
  }
  return returns;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  FixedClock clock;

  static const FileFolder folder;
  {
    std::ofstream(folder.Path() / pelo::SharedCookieStore::kFileName, std::ios::binary | std::ios::trunc) << text;
    pelo::SharedCookieStore fromFile(clock, folder.Path());
    fromFile.Reload();
    CheckRoundTrip(fromFile, clock);
  }
  {
    pelo::SharedCookieStore fromTrack(clock, kNoFolder);
    fromTrack.ReadCookieDocument(text, nullptr);
    CheckRoundTrip(fromTrack, clock);
  }
  {
    // The bytes as data, and as both IDs when they make a name.
    const bool asIDs = pelo::IsWritableDataID(text);
    const char* application = asIDs ? text.c_str() : "App";
    const char* dataID = asIDs ? text.c_str() : "cookie";
    pelo::SharedCookieStore store(clock, kNoFolder);
    Check(store.StoreCookie(application, dataID, text) == pelo::CookieError::kNone);
    Check(store.ReadCookie(application, dataID) == text);
    pelo::SharedCookieStore reader(clock, kNoFolder);
    reader.ReadCookieDocument(store.WriteCookieDocument(application), application);
    Check(reader.ReadCookie(application, dataID) == WithReturns(text));
    CheckRoundTrip(store, clock);
    CheckRoundTrip(reader, clock);
  }
  return 0;
}
