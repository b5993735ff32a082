#pragma once
// What the fuzz targets that run the player share: a stream that swallows its output.

#include <ostream>
#include <streambuf>

namespace pelo::fuzz {

class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
  } buffer_;
};

}  // namespace pelo::fuzz
