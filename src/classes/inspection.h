#pragma once
// What a host that shows an instance to a person (a player, a debugger) reads of it:
// an object as a movie author reads it, and the notices of what the movie could not
// see (messages withheld while messages are off, cookie saves that failed). Nothing here
// traces, makes an object or changes one.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelo::inspection {

// An object's value, by what its class holds: numbers, texts and their selection, the
// items of lists and dictionaries, a date's seconds, rectangles and points, a region's
// rectangles; any other class by the fields of its storage text.
struct ObjectView {
  enum class Kind : uint8_t { kNumber, kText, kList, kDictionary, kDate, kRectangle, kPoint, kRegion, kFields, kCut };
  Kind kind = Kind::kCut;  // kCut: left out, past the bounds of one view
  std::string type;        // the class's type name
  float number = 0;
  std::string text;  // the bytes of a text
  bool cut = false;  // the text holds more than kMaxViewBytes
  int32_t selectionStart = 0;
  int32_t selectionEnd = 0;
  std::vector<ObjectView> items;  // of a list or a dictionary
  std::vector<std::string> keys;  // of a dictionary, one an item
  int64_t seconds = 0;            // of a date, since 1904
  bool local = true;              // a date's seconds are local time, else UTC
  std::vector<std::array<int32_t, 4>> rectangles;  // L,T,R,B; a point's X,Y first
  std::vector<std::pair<std::string, std::string>> fields;  // of any other class
};

// How much one view takes in at most: items nest this deep, and this many views in all.
constexpr size_t kMaxViewDepth = 200;
constexpr size_t kMaxViewItems = 100000;
constexpr size_t kMaxViewBytes = size_t{1} << 20;  // of a text, or of a storage text read for fields

// The object that the open instance `globals` holds under `id`; nothing when it holds none.
std::optional<ObjectView> ViewObject(const void* globals, uint32_t id);

// Tells `withheld` of every error or debug message that a report level below 1 keeps
// from the movie, and `notSaved` of every save of the instance's cookies that fails, the
// one at close too. Either may be empty.
void WatchInstance(void* globals, std::function<void(std::string_view message)> withheld,
                   std::function<void(std::string_view problem)> notSaved);

}  // namespace pelo::inspection
