/*
 * Keeps the latest host calls in a queue: Add drops and counts the oldest when it is full, and
 * Take joins the rest.
 */
#include "player/model/call_record.h"

#include <utility>

namespace pelo::player {

void CallRecord::Add(std::string call, bool done) {
  if (!done) call += " refused";
  if (calls_.size() == kMaxCalls) {
    calls_.pop_front();
    ++dropped_;
  }
  calls_.push_back(std::move(call));
}

std::string CallRecord::Take() {
  std::string text;
  // After 300 calls this reads "... 44 earlier".
  if (dropped_ > 0) text = "... " + std::to_string(dropped_) + " earlier";
  for (const std::string& call : calls_) {
    if (!text.empty()) text += ", ";
    text += call;
  }
  calls_.clear();
  dropped_ = 0;
  return text.empty() ? "none" : text;
}

}  // namespace pelo::player
