#pragma once
// Runs a checked movie script: builds the movies, opens component instances, sends each
// wired action through the component's entry point and prints what the movies show.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "player/model/movie.h"
#include "player/run/component_instance.h"
#include "player/run/controller.h"
#include "player/run/cookie_file.h"
#include "player/run/expressions.h"
#include "player/run/host.h"
#include "player/run/movie_set.h"
#include "player/run/wired_action.h"
#include "player/script/script.h"

namespace pelo::player {

// Exit statuses of a run.
constexpr int kRunSucceeded = 0;
constexpr int kExpectationFailed = 1;
constexpr int kBadScript = 2;

// How far event blocks reach: a block that runs while this many run, one inside the
// other, is not run; and the blocks that one statement of the script sets off run at most
// this many lines in all.
constexpr int kMaxEventDepth = 16;
constexpr uint64_t kMaxEventLinesPerStatement = 10000;

// Decides before each statement whether the run goes on (a caller that budgets what a
// run may do).
using StatementGate = std::function<bool(const Statement&)>;

// How far loops go: one loop goes round at most kMaxLoopRounds times each time it runs,
// and the loops that one statement of the script runs, the ones inside them and those of
// the event blocks it sets off included, kMaxLoopRoundsPerStatement times in all.
constexpr uint64_t kMaxLoopRounds = 100000;
constexpr uint64_t kMaxLoopRoundsPerStatement = 1000000;

// Told of each thing a run does that its author may not mean: the line and what it is.
using WarningSink = std::function<void(int64_t line, const std::string& message)>;

class Player final : public ControllerHost {
 public:
  // `facts` are the defaults that a `host` statement may override; `fileName` names the
  // script in messages.
  Player(std::string fileName, HostFacts facts, uint32_t startSeconds1904, std::ostream& out, std::ostream& err);
  ~Player() override;

  PlayerHost& Host() { return host_; }
  MovieSet& Movies() { return movies_; }

  // Where the preferences go: a folder from the command line wins over the script's
  // `prefs`, which wins over the fallback. None of them: the run has no preferences.
  void SetPreferences(std::optional<std::filesystem::path> commandLine, std::optional<std::filesystem::path> fallback);

  // Reads the checked script again and runs each statement as it comes, then closes the
  // open instances: kRunSucceeded or kExpectationFailed, or kBadScript when the lines
  // are no longer the ones checked or cannot be read. A gate that says no ends the run
  // there, as if the script ended.
  int Play(ScriptSource& source, const ScriptCheck& check, const StatementGate& gate = {});

  // One statement of a checked script.
  void Run(const Statement& statement);
  // Closes the open instances in ascending order: kRunSucceeded or kExpectationFailed.
  int Finish();

  uint64_t ActionCount() const { return actions_; }

  // Where warnings go; without a sink, nowhere.
  void SetWarningSink(WarningSink sink) { warn_ = std::move(sink); }
  // The message level every instance starts with, sent as SetMessageLevel when it opens.
  void SetStartMessageLevel(std::optional<int32_t> level) { startMessageLevel_ = level; }

  // What the movies' controllers ask of the player.
  void RunEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) override;
  std::optional<host::Controller::ExternalMovie> FindMovieNamed(std::string_view name) override;
  std::optional<host::Controller::ExternalMovie> FindMovieWithID(int32_t id) override;

 private:
  // Where a wired action comes from.
  struct ActionSource {
    PlayerMovie* movie = nullptr;
    host::Controller* controller = nullptr;
    PlayerTrack* track = nullptr;
  };

  std::string fileName_;
  std::ostream& out_;
  std::ostream& err_;
  PlayerHost host_;
  MovieSet movies_;
  PlayerMovie* describing_ = nullptr;  // the movie that description statements describe
  bool described_ = false;
  host::HostRef<PlayerTrack> callingTrack_;
  bool callingTrackChosen_ = false;
  std::optional<ActionSource> blockSource_;  // while an event block runs
  std::optional<std::filesystem::path> commandLinePreferences_;
  std::map<int32_t, std::unique_ptr<PlayerInstance>> instances_;  // the open ones
  PlayerInstance* executing_ = nullptr;  // the instance whose action or timer runs now
  // The instances whose commands or timer firings run now, one inside the other, and the
  // ones closed meanwhile by what those set off: they close when the outermost returns.
  std::vector<PlayerInstance*> busy_;
  std::set<int32_t> pendingCloses_;
  int32_t currentInstance_ = 1;
  int64_t line_ = 0;           // of the statement running, an event block's included
  int64_t scriptLine_ = 0;     // of the script's statement running
  bool failed_ = false;
  uint64_t actions_ = 0;
  int eventDepth_ = 0;
  uint64_t eventLines_ = 0;  // run for the script's statement now running
  bool eventLinesSpent_ = false;
  std::unique_ptr<CookieFileLock> cookieLock_;  // held by `cookie-lock hold`, as another process's save
  WarningSink warn_;
  std::optional<int32_t> startMessageLevel_;
  uint64_t loopRounds_ = 0;  // of the loops the script's statement running now ran
  bool loopsSpent_ = false;

  void RunHeld(const Statement& statement);  // one of an event block or a block of logic
  void RunOnce(Statement& statement);        // one of the script, read once
  void Begin(const Statement& statement);    // what every statement of the script starts with
  // The statements of a block, as far as the bounds of event blocks and loops let them.
  void RunBody(const std::vector<Statement>& body);
  // Whether a loop of `line` that went round `rounds` times may go round once more; when
  // not, standard output says why.
  bool NextRound(int64_t line, uint64_t rounds);
  void Warn(const std::string& message);
  void EndDescription();

  void Run(const MovieStatement& statement);
  void Run(const TrackStatement& statement);
  void Run(const VarStatement& statement);
  void Run(const HostStatement& statement);
  void Run(const SampleStatement& statement);
  void Run(const SpriteStatement& statement);
  void Run(const ImageStatement& statement);
  void Run(const NodeStatement& statement);
  void Run(const HotSpotStatement& statement);
  void Run(const TweenStatement& statement);
  void Run(const LevelsStatement& statement);
  void Run(const PrefsStatement& statement);
  void Run(const OnStatement& statement);
  void Run(const ActionStatement& statement);
  void Run(const WiredAction& action);
  // The action a statement asks for, with the arguments that read variables evaluated now.
  WiredAction ActionOf(const ActionStatement& statement);
  void Run(const IfStatement& statement);
  void Run(const RepeatStatement& statement);
  void Run(const WhileStatement& statement);
  void Run(const ObjectStatement& statement);
  void Run(const ShowObjectStatement& statement);
  void Run(const FromStatement& statement);
  void Run(const InstanceStatement& statement);
  void Run(const CloseStatement& statement);
  void Run(const TickStatement& statement);
  void Run(const TimeStatement& statement);
  void Run(const ClipboardStatement& statement);
  void Run(const RemoveTrackStatement& statement);
  void Run(const RemoveSpriteStatement& statement);
  void Run(const MovieDurationStatement& statement);
  void Run(const CookieFileStatement& statement);
  void Run(const CookieLockStatement& statement);
  void Run(const PaintVRStatement& statement);
  void Run(const DrawTrackStatement& statement);
  void Run(const TestServerStatement& statement);
  void Run(const VolumeStatement& statement);
  void Run(const AnswerStatement& statement);
  void Run(const LoadStateStatement& statement);
  void Run(const PictureStatement& statement);
  void Run(const ShowVarStatement& statement);
  void Run(const ShowTextStatement& statement);
  void Run(const ShowClipboardStatement& statement);
  void Run(const ShowPropertyStatement& statement);
  void Run(const ShowSamplesStatement& statement);
  void Run(const ShowEditsStatement& statement);
  void Run(const ShowCallsStatement& statement);
  void Run(const ShowCookieFileStatement& statement);
  void Run(const ShowCookieAsideStatement& statement);
  void Run(const ShowFileStatement& statement);
  void Run(const ShowTimersStatement& statement);
  void Run(const ShowPixelStatement& statement);
  void Run(const ShowTweensStatement& statement);
  void Run(const ExpectVarStatement& statement);
  void Run(const ExpectTextStatement& statement);
  void Run(const ExpectClipboardStatement& statement);
  void Run(const ExpectPropertyStatement& statement);
  void Run(const ExpectCookieFileStatement& statement);

  ActionSource CurrentSource();
  // How expressions read variables: of the track a path names, or of the calling track.
  VariableReader ReadVariable();
  PlayerTrack* DescribedTrack(host::TrackID track);
  PlayerInstance* OpenInstance(int32_t number);
  void CloseInstance(int32_t number);
  // Runs what an instance does (a command, a timer firing) as its own: the actions of the
  // event blocks it sets off go to it, and a close of it waits for the end.
  template <class Call>
  void RunAs(PlayerInstance* instance, Call call);
  void ClosePendingInstances();
  // The root movie's window as a picture of `area` (window pixels); nothing, with the
  // reason, when it has no window or the area cannot be drawn.
  Surface WindowPicture(std::optional<platform::Rect> area, std::string& why);
  SpriteTrackMedia* SpriteOf(const TrackPath& track);
  std::optional<VariableValue> VariableOf(const TrackPath& track, int32_t variable);
  std::string TextShownBy(const TrackPath& track);  // at its movie's current time
  std::optional<std::string> PropertyValue(const PropertyRef& property);
  // The cookie file's text as `show cookie-file` prints it; a copy set aside likewise.
  std::string CookieFileText();
  std::string CookieFileText(const CookieFileRead& read);
  void Expect(bool held, const std::string& expected, const std::string& got);
  void Problem(const std::string& message);  // a run that cannot do what a line says
};

// How values are printed: numbers in their shortest float form, strings quoted, and
// `unset` or `none` for nothing.
std::string FormatVariable(const std::optional<VariableValue>& value);
std::string FormatClipboard(const std::optional<std::string>& text);
// A value as `expect` gave it, items joined by commas.
std::string FormatValueItems(const ValueItems& items);

template <class Call>
void Player::RunAs(PlayerInstance* instance, Call call) {
  PlayerInstance* outer = executing_;
  executing_ = instance;
  busy_.push_back(instance);
  call();
  busy_.pop_back();
  executing_ = outer;
  if (!pendingCloses_.empty()) ClosePendingInstances();
}

}  // namespace pelo::player
