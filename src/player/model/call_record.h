#pragma once
// What `show calls` and `show vr PATH calls` print: the host calls the component made.

#include <cstddef>
#include <deque>
#include <string>

namespace pelo::player {

// The host calls a track and its media, or a VR instance, were asked to make, in order,
// each as "Name(arguments)" and " refused" after one that failed. The record keeps the
// latest kMaxCalls between two readings and counts the older ones.
class CallRecord {
 public:
  static constexpr size_t kMaxCalls = 256;

  void Add(std::string call, bool done);
  // "none", or the calls joined by ", " after "... N earlier" when some were dropped;
  // the record starts again.
  std::string Take();
  const std::deque<std::string>& List() const { return calls_; }
  void Clear() {
    calls_.clear();
    dropped_ = 0;
  }

 private:
  std::deque<std::string> calls_;
  size_t dropped_ = 0;
};

}  // namespace pelo::player
