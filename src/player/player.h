#pragma once
// Runs a parsed movie script: builds the movie, opens component instances, sends each
// wired action through the component's entry point and prints what the movie shows.

#include <iosfwd>
#include <map>
#include <memory>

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

class Player {
 public:
  // `facts` are the defaults that a `host` statement may override.
  Player(const Script& script, HostFacts facts, uint32_t startSeconds1904, std::ostream& out,
         std::ostream& err);
  ~Player();

  // Runs every statement, then closes the open instances; kRunSucceeded or
  // kExpectationFailed (kBadScript for a script with errors, which does not run).
  int Run();

 private:
  const Script& script_;
  std::ostream& out_;
  std::ostream& err_;
  PlayerHost host_;
  PlayerMovie movie_;
  PlayerController controller_;
  PlayerTrack* callingTrack_ = nullptr;
  std::map<int32_t, std::unique_ptr<PlayerInstance>> instances_;  // the open ones
  int32_t currentInstance_ = 1;
  int line_ = 0;
  bool failed_ = false;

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

  PlayerInstance* OpenInstance(int32_t number);
  void CloseInstance(int32_t number);
  SpriteTrackMedia* SpriteOf(host::TrackID track);
  TextTrackMedia* TextOf(host::TrackID track);
  std::optional<VariableValue> VariableOf(host::TrackID track, int32_t variable);
  std::string TextShownBy(host::TrackID track);  // at the movie's current time
  void Expect(bool held, const std::string& expected, const std::string& got);
};

// A run that starts at this machine's local time.
int RunScript(const Script& script, const HostFacts& facts, std::ostream& out, std::ostream& err);

// How values are printed: numbers in their shortest float form, strings quoted, and
// `unset` or `none` for nothing.
std::string FormatVariable(const std::optional<VariableValue>& value);
std::string FormatClipboard(const std::optional<std::string>& text);

}  // namespace pelo::player
