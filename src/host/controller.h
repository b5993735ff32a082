#pragma once
// The movie controller behind a wired action's target record: it evaluates the
// action's parameters and shows messages to the user.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/atoms.h"

namespace pelo::host {

class Movie;
class Track;

// Which parameter of which action is to be evaluated.
struct ParameterRequest {
  const platform::AtomContainer* container = nullptr;
  platform::Atom action = platform::kParentIsContainer;
  int32_t index = 1;  // from 1
};

class Controller {
 public:
  virtual ~Controller() = default;
  // Evaluate a parameter as a 32-bit integer, a 32-bit float or text. A failed fetch
  // returns false and leaves the destination as it was.
  virtual bool FetchInteger(const ParameterRequest& request, int32_t& value) = 0;
  virtual bool FetchFloat(const ParameterRequest& request, float& value) = 0;
  virtual bool FetchText(const ParameterRequest& request, std::string& text) = 0;
  // Show one piece of message text, at most 255 bytes.
  virtual void ShowMessage(std::string_view piece) = 0;
};

// What the runtime hands over with every wired action.
struct TargetRecord {
  Movie* movie = nullptr;
  Controller* controller = nullptr;
  Track* defaultTrack = nullptr;  // the track whose wired action is running
};

}  // namespace pelo::host
