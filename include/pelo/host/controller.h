#pragma once
// The movie controller behind a wired action's target record: it evaluates the
// action's parameters and shows messages to the user.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/export.h"
#include "pelo/platform/atoms.h"

namespace pelo::host {

class Movie;
class Track;
class VRInstance;
struct EventActions;

// Which parameter of which action is to be evaluated.
struct ParameterRequest {
  const platform::AtomContainer* container = nullptr;
  platform::Atom action = platform::kParentIsContainer;
  int32_t index = 1;  // from 1
};

class PELO_API Controller {
 public:
  virtual ~Controller() = default;
  // Evaluate a parameter as a 32-bit integer, a 32-bit float or text. A failed fetch
  // returns false and leaves the destination as it was.
  virtual bool FetchInteger(const ParameterRequest& request, int32_t& value) = 0;
  virtual bool FetchFloat(const ParameterRequest& request, float& value) = 0;
  virtual bool FetchText(const ParameterRequest& request, std::string& text) = 0;
  // A text parameter's bytes where the host keeps them, without a copy, valid until the
  // wired action returns. False when the host keeps no such bytes (a number, say, or a
  // host that only copies): FetchText then evaluates it.
  virtual bool ViewText(const ParameterRequest& /*request*/, std::string_view& /*text*/) { return false; }
  // Show one piece of message text, at most 255 bytes.
  virtual void ShowMessage(std::string_view piece) = 0;

  // Run a sprite's actions for a QuickTime event now (controller action 63).
  virtual void ExecuteEventActions(const EventActions& /*actions*/, Track* /*track*/, int32_t /*spriteID*/) {}
  // A movie the host plays beside this controller's, found by its exact name or by its ID
  // (controller action 70), with its own controller.
  struct ExternalMovie {
    Movie* movie = nullptr;
    Controller* controller = nullptr;
  };
  virtual std::optional<ExternalMovie> FindMovieNamed(std::string_view /*name*/) { return std::nullopt; }
  virtual std::optional<ExternalMovie> FindMovieWithID(int32_t /*id*/) { return std::nullopt; }
  // The name and ID of this controller's movie (controller actions 90 and 91).
  virtual std::optional<std::string> MovieName() { return std::nullopt; }
  virtual std::optional<int32_t> MovieID() { return std::nullopt; }
  // The QuickTime VR instance of one of this controller's movie's VR tracks (controller
  // action 4255), or null.
  virtual VRInstance* VRInstanceOf(Track* /*vrTrack*/) { return nullptr; }
};

// What the runtime hands over with every wired action.
struct TargetRecord {
  Movie* movie = nullptr;
  Controller* controller = nullptr;
  Track* defaultTrack = nullptr;  // the track whose wired action is running
};

}  // namespace pelo::host
