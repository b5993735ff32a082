#include "player/run/dialogs.h"

#include <istream>
#include <ostream>

namespace pelo::player {

void DialogAnswers::Queue(const AnswerStatement& answer) { queued_[answer.dialog].push_back(answer.accepted); }

bool DialogAnswers::Accepts(std::string_view dialog, std::string_view asking) {
  auto found = queued_.find(dialog);
  if (found != queued_.end() && !found->second.empty()) {
    const bool accepted = found->second.front();
    found->second.pop_front();
    return accepted;
  }
  if (in_ && prompt_) {
    *prompt_ << asking << ": ok or cancel? " << std::flush;
    std::string line;
    return std::getline(*in_, line) && line == "ok";
  }
  out_ << "dialog " << dialog << " unanswered\n";
  return false;
}

}  // namespace pelo::player
