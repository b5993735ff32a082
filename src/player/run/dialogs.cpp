/*
 * Settles each dialog from the first source that has an answer: the queue for its kind, then the
 * terminal, then a printed line and no answer.
 */
#include "player/run/dialogs.h"

#include <istream>
#include <ostream>
#include <string>
#include <utility>

namespace pelo::player {

void DialogAnswers::Queue(AnswerStatement answer) {
  // Each kind has its own queue, so answers to different kinds may be queued in any relative
  // order.
  queued_[static_cast<size_t>(answer.dialog)].push_back(std::move(answer));
}

std::optional<AnswerStatement> DialogAnswers::Next(DialogKind kind, std::string_view shown, std::string_view asking) {
  std::deque<AnswerStatement>& queue = queued_[static_cast<size_t>(kind)];
  if (!queue.empty()) {
    AnswerStatement answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }
  if (in_ && prompt_) {
    const bool takesPath = DialogTakesPath(kind);
    *prompt_ << (asking.empty() ? shown : asking) << (takesPath ? ": a path, or nothing to cancel? " : ": ok or cancel? ")
             << std::flush;
    std::string line;
    if (std::getline(*in_, line)) {
      // Settled before the line is moved away below. Only an exact "ok" accepts; "OK" cancels. At
      // the end of input the dialog counts as unanswered.
      const bool accepted = takesPath ? !line.empty() : line == "ok";
      return AnswerStatement{kind, accepted, takesPath ? std::move(line) : std::string()};
    }
  }
  out_ << shown << " unanswered\n";
  return std::nullopt;
}

}  // namespace pelo::player
