#pragma once
// The movie controller of one of the player's movies: it evaluates the parameters of the
// wired actions the player builds and prints every message piece it is asked to show. It
// reads all the parameters of an action at its first fetch and answers the others from
// them. It answers for its own movie (name, ID, VR instances of its VR tracks) and asks
// the player it plays in for the rest: other movies, and running a sprite's actions.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "player/run/wired_action.h"

namespace pelo::player {

class PlayerMovie;

// Whoever wants to watch the controller's work (tests do) sees every parameter fetch and
// every message piece.
class ControllerObserver {
 public:
  virtual ~ControllerObserver() = default;
  // type: 'i' integer, 'f' float, 's' text.
  virtual void ParameterFetched(const host::ParameterRequest& request, char type) = 0;
  virtual void MessageShown(std::string_view piece) = 0;
};

// What a controller asks of the player that plays its movie.
class ControllerHost {
 public:
  virtual ~ControllerHost() = default;
  virtual void RunEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) = 0;
  virtual std::optional<host::Controller::ExternalMovie> FindMovieNamed(std::string_view name) = 0;
  virtual std::optional<host::Controller::ExternalMovie> FindMovieWithID(int32_t id) = 0;
};

class PlayerController : public host::Controller {
 public:
  explicit PlayerController(std::ostream& out) : out_(out) {}

  void SetObserver(ControllerObserver* observer) { observer_ = observer; }
  // The movie it plays and the player it plays in. Without them it answers as a
  // controller that knows no other movie and runs no actions.
  void Attach(PlayerMovie* movie, ControllerHost* host);

  bool FetchInteger(const host::ParameterRequest& request, int32_t& value) override;
  bool FetchFloat(const host::ParameterRequest& request, float& value) override;
  bool FetchText(const host::ParameterRequest& request, std::string& text) override;
  // The bytes of a text parameter in the action's container.
  bool ViewText(const host::ParameterRequest& request, std::string_view& text) override;
  void ShowMessage(std::string_view piece) override;

  void ExecuteEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) override;
  std::optional<ExternalMovie> FindMovieNamed(std::string_view name) override;
  std::optional<ExternalMovie> FindMovieWithID(int32_t id) override;
  // A movie without a name has the empty name; one without an ID has none, and the
  // question fails.
  std::optional<std::string> MovieName() override;
  std::optional<int32_t> MovieID() override;
  host::VRInstance* VRInstanceOf(host::Track* vrTrack) override;

 private:
  std::ostream& out_;
  ControllerObserver* observer_ = nullptr;
  ParameterTable parameters_;  // of the action fetched last
  host::HostRef<host::Movie> movie_;  // it outlives its movie when a track that plays it goes
  PlayerMovie* playerMovie_ = nullptr;  // the same, as the player's own; valid while movie_ is
  ControllerHost* host_ = nullptr;

  std::optional<ParameterValue> Evaluate(const host::ParameterRequest& request);
  PlayerMovie* Movie() const;
};

}  // namespace pelo::player
