#pragma once
// Whatever needs a person, answered by a policy: the answers a script gives, in order for
// each kind of dialog, and then the terminal when the run is interactive. A dialog that
// nothing answers is cancelled after a line that says so:
//   dialog KIND ... unanswered

#include <deque>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "player/script/statements.h"

namespace pelo::player {

class DialogAnswers {
 public:
  explicit DialogAnswers(std::ostream& out) : out_(out) {}

  void Queue(AnswerStatement answer);
  // Interactive: a dialog without a queued answer is asked on `prompt` and answered by
  // the next line of `in` ("ok" accepts a dialog of ok or cancel; a path answers one
  // that takes a path, and an empty line cancels it).
  void SetTerminal(std::istream* in, std::ostream* prompt) {
    in_ = in;
    prompt_ = prompt;
  }

  // The answer to the dialog of `kind` that shows now as `shown` ("dialog page-setup",
  // "dialog choose-file prompt=..."); `asking` names it on the terminal (`shown` when
  // empty). None when nothing answers it, after the line "SHOWN unanswered".
  std::optional<AnswerStatement> Next(DialogKind kind, std::string_view shown, std::string_view asking = {});
  // Whether the user accepts it.
  bool Accepts(DialogKind kind, std::string_view shown, std::string_view asking = {}) {
    std::optional<AnswerStatement> answer = Next(kind, shown, asking);
    return answer && answer->accepted;
  }

 private:
  std::ostream& out_;
  std::istream* in_ = nullptr;
  std::ostream* prompt_ = nullptr;
  std::deque<AnswerStatement> queued_[kDialogKinds];
};

}  // namespace pelo::player
