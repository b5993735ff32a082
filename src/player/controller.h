#pragma once
// The movie controller of the player's movie: it evaluates the parameters of the wired
// actions the player builds and prints every message piece it is asked to show.

#include <iosfwd>

#include "host/controller.h"

namespace pelo::player {

class PlayerController : public host::Controller {
 public:
  explicit PlayerController(std::ostream& out) : out_(out) {}

  bool FetchInteger(const host::ParameterRequest& request, int32_t& value) override;
  bool FetchFloat(const host::ParameterRequest& request, float& value) override;
  bool FetchText(const host::ParameterRequest& request, std::string& text) override;
  void ShowMessage(std::string_view piece) override;

 private:
  std::ostream& out_;
};

}  // namespace pelo::player
