#pragma once

#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

namespace pelo_play {

// Warnings on standard error as "pelo-play: FILE:LINE: warning: ...", counted so that
// --strict can fail the run for them; --quiet counts them and prints none.
class Warnings {
 public:
  Warnings(std::string fileName, bool quiet) : fileName_(std::move(fileName)), quiet_(quiet) {}
  void Add(int64_t line, const std::string& message) {
    ++count_;
    if (!quiet_) std::cerr << "pelo-play: " << fileName_ << ":" << line << ": warning: " << message << '\n';
  }
  void CountUnshown(uint64_t more) { count_ += more; }
  uint64_t Count() const { return count_; }

 private:
  std::string fileName_;
  bool quiet_;
  uint64_t count_ = 0;
};

}  // namespace pelo_play
