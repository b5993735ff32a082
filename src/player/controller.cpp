/*
 * Answers the host's parameter fetches and prints the message pieces it is given. A fetch tells
 * the observer first, then goes through Evaluate to the parameter table that the fetches share,
 * and converts what it finds to the type asked for.
 */
#include "player/controller.h"

#include <ostream>

#include "player/conversions.h"

namespace pelo::player {

std::optional<ParameterView> PlayerController::Evaluate(const host::ParameterRequest& request) {
  // Without a container the table is not touched and the fetch fails.
  if (!request.container) return std::nullopt;
  return parameters_.Find(*request.container, request.action, request.index);
}

bool PlayerController::FetchInteger(const host::ParameterRequest& request, int32_t& value) {
  // Told before the lookup, so the observer also sees fetches that find nothing.
  if (observer_) observer_->ParameterFetched(request, 'i');
  std::optional<ParameterView> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsInteger(*parameter);
  return true;
}

bool PlayerController::FetchFloat(const host::ParameterRequest& request, float& value) {
  if (observer_) observer_->ParameterFetched(request, 'f');
  std::optional<ParameterView> parameter = Evaluate(request);
  if (!parameter) return false;
  value = ParameterAsFloat(*parameter);
  return true;
}

bool PlayerController::FetchText(const host::ParameterRequest& request, std::string& text) {
  if (observer_) observer_->ParameterFetched(request, 's');
  std::optional<ParameterView> parameter = Evaluate(request);
  if (!parameter) return false;
  // Into the caller's string, which keeps what it has allocated.
  if (const auto* bytes = std::get_if<std::string_view>(&*parameter)) {
    text.assign(*bytes);
  } else {
    text = ParameterAsText(*parameter);
  }
  return true;
}

void PlayerController::ShowMessage(std::string_view piece) {
  if (observer_) observer_->MessageShown(piece);
  // Quoting turns line feeds into \n, so a piece prints as one line.
  out_ << "shown " << QuoteText(piece) << '\n';
}

}  // namespace pelo::player
