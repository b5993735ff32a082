#pragma once
// What the fuzz targets share: a stream that swallows the player's output, and the check
// that an object's storage text reads back as itself.

#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "objects/object_context.h"
#include "objects/pelo_object.h"

namespace pelo::fuzz {

class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
  } buffer_;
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

}  // namespace pelo::fuzz
