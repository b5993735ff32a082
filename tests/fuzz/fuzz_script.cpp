// Feeds arbitrary bytes to the movie script parser, which reads whatever file a user
// hands to pelo-play.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "player/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = pelo::player::ParseScript(text, "fuzz.pelo");
  (void)result;
  return 0;
}
