#include "player/controller.h"

#include <ostream>

#include "player/conversions.h"
#include "player/wired_action.h"

namespace pelo::player {

namespace {

std::optional<Literal> Evaluate(const host::ParameterRequest& request) {
  if (!request.container) return std::nullopt;
  return FindParameter(*request.container, request.action, request.index);
}

}  // namespace

bool PlayerController::FetchInteger(const host::ParameterRequest& request, int32_t& value) {
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsInteger(*parameter);
  return true;
}

bool PlayerController::FetchFloat(const host::ParameterRequest& request, float& value) {
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsFloat(*parameter);
  return true;
}

bool PlayerController::FetchText(const host::ParameterRequest& request, std::string& text) {
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  text = ParameterAsText(*parameter);
  return true;
}

void PlayerController::ShowMessage(std::string_view piece) { out_ << "shown " << QuoteText(piece) << '\n'; }

}  // namespace pelo::player
