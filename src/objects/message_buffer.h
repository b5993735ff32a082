#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelo {

// Pending message text of one instance. A text that would take the buffer past its
// capacity is dropped whole, never cut.
class MessageBuffer {
 public:
  static constexpr size_t kCapacity = 102400;

  bool Append(std::string_view text) {
    if (buffer_.size() + text.size() > kCapacity) return false;
    buffer_.append(text);
    return true;
  }
  void Clear() { buffer_.clear(); }
  bool Empty() const { return buffer_.empty(); }
  size_t Length() const { return buffer_.size(); }
  std::string_view Text() const { return buffer_; }

 private:
  std::string buffer_;
};

}  // namespace pelo
