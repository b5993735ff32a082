#pragma once
// The movie controller of the player's movie: it evaluates the parameters of the wired
// actions the player builds and prints every message piece it is asked to show. It reads
// all the parameters of an action at its first fetch and answers the others from them.

#include <iosfwd>
#include <optional>

#include "host/controller.h"
#include "player/wired_action.h"

namespace pelo::player {

// Whoever wants to watch the controller's work (tests do) sees every parameter fetch and
// every message piece.
class ControllerObserver {
 public:
  virtual ~ControllerObserver() = default;
  // type: 'i' integer, 'f' float, 's' text.
  virtual void ParameterFetched(const host::ParameterRequest& request, char type) = 0;
  virtual void MessageShown(std::string_view piece) = 0;
};

class PlayerController : public host::Controller {
 public:
  explicit PlayerController(std::ostream& out) : out_(out) {}

  void SetObserver(ControllerObserver* observer) { observer_ = observer; }

  bool FetchInteger(const host::ParameterRequest& request, int32_t& value) override;
  bool FetchFloat(const host::ParameterRequest& request, float& value) override;
  bool FetchText(const host::ParameterRequest& request, std::string& text) override;
  void ShowMessage(std::string_view piece) override;

 private:
  std::ostream& out_;
  ControllerObserver* observer_ = nullptr;
  ParameterTable parameters_;  // of the action fetched last

  std::optional<ParameterView> Evaluate(const host::ParameterRequest& request);
};

}  // namespace pelo::player
