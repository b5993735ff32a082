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
  if (observer_) observer_->ParameterFetched(request, 'i');
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsInteger(*parameter);
  return true;
}

bool PlayerController::FetchFloat(const host::ParameterRequest& request, float& value) {
  if (observer_) observer_->ParameterFetched(request, 'f');
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsFloat(*parameter);
  return true;
}

bool PlayerController::FetchText(const host::ParameterRequest& request, std::string& text) {
  if (observer_) observer_->ParameterFetched(request, 's');
  std::optional<Literal> parameter = Evaluate(request);
  if (!parameter) return false;
  text = ParameterAsText(*parameter);
  return true;
}

void PlayerController::ShowMessage(std::string_view piece) {
  if (observer_) observer_->MessageShown(piece);
  out_ << "shown " << QuoteText(piece) << '\n';
}

}  // namespace pelo::player
