#pragma once
// Whatever needs a person, answered by a policy: the answers a script gives, in order for
// each kind of dialog, and then the terminal when the run is interactive. A dialog that
// nothing answers is cancelled after a line that says so:
//   dialog KIND unanswered

#include <deque>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "player/script/statements.h"

namespace pelo::player {

class DialogAnswers {
 public:
  explicit DialogAnswers(std::ostream& out) : out_(out) {}

  void Queue(const AnswerStatement& answer);
  // Interactive: a dialog without a queued answer is asked on `prompt` and answered by
  // the next line of `in` ("ok" accepts; anything else, or the end, cancels).
  void SetTerminal(std::istream* in, std::ostream* prompt) {
    in_ = in;
    prompt_ = prompt;
  }

  // Whether the user accepts the dialog of that kind now; `asking` names it on the
  // terminal ("print job 1 dialog page-setup").
  bool Accepts(std::string_view dialog, std::string_view asking);

 private:
  std::ostream& out_;
  std::istream* in_ = nullptr;
  std::ostream* prompt_ = nullptr;
  std::map<std::string, std::deque<bool>, std::less<>> queued_;
};

}  // namespace pelo::player
