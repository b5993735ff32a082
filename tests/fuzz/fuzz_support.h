#pragma once
// What the fuzz targets share: an output stream that swallows what it is given, a folder
// of their own for the files a run writes, and the check that an object's storage text
// reads back as itself.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <stdlib.h>

#include "objects/object_context.h"
#include "objects/pelo_object.h"

namespace pelo::fuzzing {

class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
  } buffer_;
};

// A new folder in the temporary directory, NAME-XXXXXX, removed with everything in it
// when the object goes (at the fuzzer's exit, for a static one).
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads the input into an object that `make` makes in the context, and its storage text
// into another: both must write the same text. Then the other class operations that walk
// what the object holds. A class that makes none (past its bound) is left alone.
template <class Make>
void CheckRoundTrip(ObjectContext& context, std::string_view input, Make make) {
  ObjectRef object(make(&context));
  if (!object) return;
  object->SetFromString(input);
  const std::string written = object->GetStorageText();
  ObjectRef again(make(&context));
  if (!again) return;
  again->SetFromString(written);
  if (again->GetStorageText() != written) std::abort();
  object->GetStorage();
  object->Clone();
  context.messages.Clear();
}

}  // namespace pelo::fuzzing
