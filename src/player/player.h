#pragma once
// Runs a checked movie script: builds the movie, opens component instances, sends each
// wired action through the component's entry point and prints what the movie shows.

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "player/component_instance.h"
#include "player/controller.h"
#include "player/host.h"
#include "player/movie.h"
#include "player/script.h"

namespace pelo::player {

// Exit statuses of a run.
constexpr int kRunSucceeded = 0;
constexpr int kExpectationFailed = 1;
constexpr int kBadScript = 2;

// Decides before each statement whether the run goes on (a caller that budgets what a
// run may do).
using StatementGate = std::function<bool(const Statement&)>;

class Player {
 public:
  // `facts` are the defaults that a `host` statement may override; `fileName` names the
  // script in messages.
  Player(std::string fileName, HostFacts facts, uint32_t startSeconds1904, std::ostream& out, std::ostream& err);
  ~Player();

  PlayerHost& Host() { return host_; }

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

 private:
  std::string fileName_;
  std::ostream& out_;
  std::ostream& err_;
  PlayerHost host_;
  PlayerMovie movie_;
  PlayerController controller_;
  PlayerTrack* callingTrack_ = nullptr;
  // The movie's tracks by ID: a script may declare many, and its statements name them.
  std::unordered_map<host::TrackID, PlayerTrack*> tracks_;
  std::map<int32_t, std::unique_ptr<PlayerInstance>> instances_;  // the open ones
  int32_t currentInstance_ = 1;
  int64_t line_ = 0;
  bool failed_ = false;
  uint64_t actions_ = 0;

  void Run(const MovieStatement& statement);
  void Run(const TrackStatement& statement);
  void Run(const VarStatement& statement);
  void Run(const HostStatement& statement);
  void Run(const SampleStatement& statement);
  void Run(const ActionStatement& statement);
  void Run(const FromStatement& statement);
  void Run(const InstanceStatement& statement);
  void Run(const CloseStatement& statement);
  void Run(const TickStatement& statement);
  void Run(const TimeStatement& statement);
  void Run(const ClipboardStatement& statement);
  void Run(const ShowVarStatement& statement);
  void Run(const ShowTextStatement& statement);
  void Run(const ShowClipboardStatement& statement);
  void Run(const ExpectVarStatement& statement);
  void Run(const ExpectTextStatement& statement);
  void Run(const ExpectClipboardStatement& statement);

  PlayerTrack* FindTrack(host::TrackID track);
  PlayerInstance* OpenInstance(int32_t number);
  void CloseInstance(int32_t number);
  SpriteTrackMedia* SpriteOf(host::TrackID track);
  TextTrackMedia* TextOf(host::TrackID track);
  std::optional<VariableValue> VariableOf(host::TrackID track, int32_t variable);
  std::string TextShownBy(host::TrackID track);  // at the movie's current time
  void Expect(bool held, const std::string& expected, const std::string& got);
};

// How values are printed: numbers in their shortest float form, strings quoted, and
// `unset` or `none` for nothing.
std::string FormatVariable(const std::optional<VariableValue>& value);
std::string FormatClipboard(const std::optional<std::string>& text);

}  // namespace pelo::player
