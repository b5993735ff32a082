/*
 * Runs a checked script a second time, one statement after another, against a movie, a host and
 * numbered component instances. Play reads and parses each line again, and the Run overload for
 * the statement's type changes the state, prints to the output or compares an expectation. Actions
 * go to the current instance, which is opened on first use, with the calling track as part of
 * their target. Failed expectations and failed opens do not end the run: they set a shared flag
 * that Finish turns into the exit status after closing the instances.
 */
#include "player/player.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <variant>

#include "player/conversions.h"
#include "player/wired_action.h"

namespace pelo::player {

// The host and the controller get the same output stream that the show statements write to, while
// failures go to the error stream.
Player::Player(std::string fileName, HostFacts facts, uint32_t startSeconds1904, std::ostream& out,
               std::ostream& err)
    : fileName_(std::move(fileName)),
      out_(out),
      err_(err),
      host_(std::move(facts), startSeconds1904, out),
      controller_(out) {}

Player::~Player() = default;

int Player::Play(ScriptSource& source, const ScriptCheck& check, const StatementGate& gate) {
  if (!check.Passed()) return kBadScript;
  ScriptParser parser(check.movieTimeScale);
  Statement statement;
  int64_t lines = 0;
  bool changed = false;
  bool stopped = false;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    // Recorded before any test, so that after the loop it tells how far the script was read,
    // including lines without a statement.
    lines = number;
    bool parsed = parser.ParseLine(number, line, statement);
    // The same lines parse the same way; anything else means the file changed.
    if (number > check.lineCount || !parser.Errors().Empty()) {
      changed = true;
      line_ = number;
      return false;
    }
    if (!parsed) return true;
    // The gate sees each statement before it runs. A refusal ends the run early, and `stopped`
    // keeps the unread rest from being taken for a changed script.
    if (gate && !gate(statement)) {
      stopped = true;
      return false;
    }
    Run(statement);
    return true;
  });
  // Saved at once, because closing the instances in Finish may overwrite errno before the message
  // is written.
  int error = errno;
  int status = Finish();
  if (!read) {
    err_ << fileName_ << ": cannot read the script again: " << std::strerror(error) << '\n';
    return kBadScript;
  }
  if (changed || (lines < check.lineCount && !stopped)) {
    err_ << fileName_ << ":" << (changed ? line_ : lines + 1) << ": the script changed after it was checked\n";
    return kBadScript;
  }
  return status;
}

void Player::Run(const Statement& statement) {
  // Kept for the messages of Expect and OpenInstance, which do not get the statement itself.
  line_ = statement.line;
  std::visit([this](const auto& what) { Run(what); }, statement.what);
}

// Each CloseInstance call erases its entry, so the loop ends when the map is empty.
int Player::Finish() {
  while (!instances_.empty()) CloseInstance(instances_.begin()->first);
  return failed_ ? kExpectationFailed : kRunSucceeded;
}

void Player::Run(const MovieStatement& statement) { movie_.Describe(statement); }

void Player::Run(const TrackStatement& statement) {
  PlayerTrack& track = movie_.AddTrack(statement);
  tracks_.emplace(statement.id, &track);  // the first of an ID, as the movie finds it
  // The first track declared is the calling track until a FromStatement picks another.
  if (!callingTrack_) callingTrack_ = &track;
}

void Player::Run(const VarStatement& statement) {
  SpriteTrackMedia* sprite = SpriteOf(statement.track);
  if (!sprite) return;
  if (const auto* number = std::get_if<float>(&statement.value)) {
    sprite->SetActionVariable(statement.variable, *number);
  } else {
    sprite->SetActionVariableToString(statement.variable, std::get<std::string>(statement.value));
  }
}

void Player::Run(const HostStatement& statement) { host_.System().Facts().Apply(statement); }

void Player::Run(const SampleStatement& statement) {
  if (TextTrackMedia* text = TextOf(statement.track))
    text->AddSample(statement.at, statement.duration, statement.text);
}

void Player::Run(const ActionStatement& statement) {
  // A failed open has already been reported and marked as a failure, so the action is skipped and
  // not counted in actions_.
  PlayerInstance* instance = OpenInstance(currentInstance_);
  if (!instance) return;
  WiredAction action = BuildWiredAction(statement);
  host::TargetRecord target{&movie_, &controller_, callingTrack_};
  instance->Execute(action.container, action.action, target);
  ++actions_;
}

void Player::Run(const FromStatement& statement) { callingTrack_ = FindTrack(statement.track); }

// Only the number is noted; the instance itself is opened by the next action that needs it.
void Player::Run(const InstanceStatement& statement) { currentInstance_ = statement.number; }

void Player::Run(const CloseStatement& statement) { CloseInstance(statement.number); }

void Player::Run(const TickStatement& statement) { host_.Timers().Advance(statement.ticks); }

void Player::Run(const TimeStatement& statement) { movie_.SetCurrentTime(statement.time); }

void Player::Run(const ClipboardStatement& statement) {
  // No text and an empty text differ: the first clears the clipboard, the second puts an empty
  // string on it.
  if (statement.text) {
    host_.Clipboard().PutText(*statement.text);
  } else {
    host_.Clipboard().Clear();
  }
}

void Player::Run(const ShowVarStatement& statement) {
  out_ << "var " << statement.track << ' ' << statement.variable << " = "
       << FormatVariable(VariableOf(statement.track, statement.variable)) << '\n';
}

void Player::Run(const ShowTextStatement& statement) {
  out_ << "text " << statement.track << " = " << QuoteText(TextShownBy(statement.track)) << '\n';
}

void Player::Run(const ShowClipboardStatement&) {
  out_ << "clipboard = " << FormatClipboard(host_.Clipboard().Text()) << '\n';
}

void Player::Run(const ExpectVarStatement& statement) {
  std::optional<VariableValue> got = VariableOf(statement.track, statement.variable);
  const std::optional<VariableValue>& expected = statement.value;
  // An unset variable matches only an expectation of unset. When both sides have a value, the
  // comparison below decides.
  bool held = got.has_value() == expected.has_value();
  if (held && got) {
    const auto* gotNumber = std::get_if<float>(&*got);
    const auto* expectedNumber = std::get_if<float>(&*expected);
    if (gotNumber && expectedNumber) {
      // NaN never equals itself, so two NaN values are matched explicitly; otherwise an expected
      // NaN could not be met.
      held = *gotNumber == *expectedNumber || (std::isnan(*gotNumber) && std::isnan(*expectedNumber));
    } else {
      // At least one side is text here. A number and a text hold different variant alternatives
      // and so never match, even for 5 and the text 5.
      held = *got == *expected;
    }
  }
  Expect(held,
         "var " + std::to_string(statement.track) + " " + std::to_string(statement.variable) + " = " +
             FormatVariable(expected),
         FormatVariable(got));
}

void Player::Run(const ExpectTextStatement& statement) {
  std::string got = TextShownBy(statement.track);
  Expect(got == statement.text, "text " + std::to_string(statement.track) + " = " + QuoteText(statement.text),
         QuoteText(got));
}

void Player::Run(const ExpectClipboardStatement& statement) {
  std::optional<std::string> got = host_.Clipboard().Text();
  Expect(got == statement.text, "clipboard = " + FormatClipboard(statement.text), FormatClipboard(got));
}

// Returns the open instance of that number or opens a new one. A failed one is not stored, so the
// next action on the same number tries again.
PlayerInstance* Player::OpenInstance(int32_t number) {
  auto found = instances_.find(number);
  if (found != instances_.end()) return found->second.get();
  auto instance = std::make_unique<PlayerInstance>(host_);
  if (ComponentResult result = instance->Open(); result != result::kNoError) {
    err_ << fileName_ << ":" << line_ << ": instance " << number << " could not be opened (result "
         << result << ")\n";
    failed_ = true;
    return nullptr;
  }
  return instances_.emplace(number, std::move(instance)).first->second.get();
}

// Closing a number that is not open does nothing. The entry goes away, so a later action on the
// number starts with a fresh instance.
void Player::CloseInstance(int32_t number) {
  auto found = instances_.find(number);
  if (found == instances_.end()) return;
  found->second->Close();
  instances_.erase(found);
}

PlayerTrack* Player::FindTrack(host::TrackID track) {
  auto found = tracks_.find(track);
  return found == tracks_.end() ? nullptr : found->second;
}

// The parser has checked every track a statement names; a script built by other means
// may still name a track the movie does not have, which then has nothing to show.
SpriteTrackMedia* Player::SpriteOf(host::TrackID track) {
  PlayerTrack* found = FindTrack(track);
  return found ? found->Sprite() : nullptr;
}

TextTrackMedia* Player::TextOf(host::TrackID track) {
  PlayerTrack* found = FindTrack(track);
  return found ? found->Text() : nullptr;
}

std::optional<VariableValue> Player::VariableOf(host::TrackID track, int32_t variable) {
  SpriteTrackMedia* sprite = SpriteOf(track);
  return sprite ? sprite->Variable(variable) : std::nullopt;
}

std::string Player::TextShownBy(host::TrackID track) {
  TextTrackMedia* text = TextOf(track);
  // A missing text track and a time that no sample covers both give an empty string, so an
  // expectation of empty text holds for them too.
  return text ? text->TextAt(movie_.CurrentTime()).value_or("") : "";
}

// Reports a mismatch and lets the script go on, so one run can report several; the flag is never
// reset here.
void Player::Expect(bool held, const std::string& expected, const std::string& got) {
  if (held) return;
  err_ << fileName_ << ":" << line_ << ": expected " << expected << ", got " << got << '\n';
  failed_ = true;
}

std::string FormatVariable(const std::optional<VariableValue>& value) {
  if (!value) return "unset";
  if (const auto* number = std::get_if<float>(&*value)) return FormatFloat(*number);
  return QuoteText(std::get<std::string>(*value));
}

std::string FormatClipboard(const std::optional<std::string>& text) {
  return text ? QuoteText(*text) : "none";
}

}  // namespace pelo::player
