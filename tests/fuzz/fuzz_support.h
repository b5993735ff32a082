#pragma once
// What the fuzz targets that run the player share: an output stream that swallows what
// it is given, and a folder of their own for the files a run writes.

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <stdlib.h>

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

}  // namespace pelo::fuzzing
