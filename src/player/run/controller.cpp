/*
 * Answers fetches of action parameters, prints message pieces and passes on what only the
 * surrounding player can do. A fetch goes by container, action and index to one shared parameter
 * table and comes out as the integer, float or text asked for. Attach supplies the movie and the
 * host; without them questions about movies get nothing, while fetches and messages still work. A
 * fetch that returns false leaves the caller's variable as it was.
 */
#include "player/run/controller.h"

#include <bit>
#include <ostream>

#include "player/model/conversions.h"
#include "player/model/movie.h"
#include "player/model/vr_world.h"

namespace pelo::player {

// Both movie pointers must be set together: Movie() tests movie_ but returns playerMovie_, so
// setting just one would break the pairing.
void PlayerController::Attach(PlayerMovie* movie, ControllerHost* host) {
  movie_ = movie;
  playerMovie_ = movie;
  host_ = host;
}

PlayerMovie* PlayerController::Movie() const { return movie_ ? playerMovie_ : nullptr; }

std::optional<ParameterValue> PlayerController::Evaluate(const host::ParameterRequest& request) {
  if (!request.container) return std::nullopt;
  return parameters_.Find(*request.container, request.action, request.index);
}

// A number is read from the entry as it was found; only another kind is converted.
bool PlayerController::FetchInteger(const host::ParameterRequest& request, int32_t& value) {
  // The observer hears of the request before anything is checked, so a fetch that fails is
  // reported too.
  if (observer_) observer_->ParameterFetched(request, 'i');
  if (!request.container) return false;
  const ParameterTable::Entry* entry = parameters_.Lookup(*request.container, request.action, request.index);
  if (!entry) return false;
  value = entry->kind == ParameterTable::Kind::kInteger
              ? static_cast<int32_t>(entry->word)
              : ParameterAsInteger(ParameterTable::ViewOf(*request.container, *entry));
  return true;
}

bool PlayerController::FetchFloat(const host::ParameterRequest& request, float& value) {
  if (observer_) observer_->ParameterFetched(request, 'f');
  if (!request.container) return false;
  const ParameterTable::Entry* entry = parameters_.Lookup(*request.container, request.action, request.index);
  if (!entry) return false;
  // The word holds the bits of the float, not its value: 1.0f is stored as 0x3F800000, and an
  // ordinary numeric cast would give 1065353216.
  value = entry->kind == ParameterTable::Kind::kFloat
              ? std::bit_cast<float>(entry->word)
              : ParameterAsFloat(ParameterTable::ViewOf(*request.container, *entry));
  return true;
}

bool PlayerController::FetchText(const host::ParameterRequest& request, std::string& text) {
  if (observer_) observer_->ParameterFetched(request, 's');
  std::optional<ParameterValue> parameter = Evaluate(request);
  if (!parameter) return false;
  // Into the caller's string, which keeps what it has allocated.
  if (const auto* bytes = std::get_if<std::string_view>(&*parameter)) {
    text.assign(*bytes);
  } else {
    text = ParameterAsText(*parameter);
  }
  return true;
}

// A text fetched this way is reported as one fetched; a parameter that is no text is
// left to FetchText, which reports it.
bool PlayerController::ViewText(const host::ParameterRequest& request, std::string_view& text) {
  // Nothing is reported until the parameter proves to be text. Reporting earlier would count it
  // twice when the caller goes on to FetchText.
  std::optional<ParameterValue> parameter = Evaluate(request);
  const auto* bytes = parameter ? std::get_if<std::string_view>(&*parameter) : nullptr;
  if (!bytes) return false;
  if (observer_) observer_->ParameterFetched(request, 's');
  text = *bytes;
  return true;
}

void PlayerController::ShowMessage(std::string_view piece) {
  if (observer_) observer_->MessageShown(piece);
  out_ << "shown " << QuoteText(piece) << '\n';
}

void PlayerController::ExecuteEventActions(const host::EventActions& actions, host::Track* track, int32_t spriteID) {
  // Without a host, a container or a track the request is dropped silently; the caller gets no
  // sign of it.
  if (host_ && actions.container && track) host_->RunEventActions(actions, track, spriteID);
}

std::optional<host::Controller::ExternalMovie> PlayerController::FindMovieNamed(std::string_view name) {
  return host_ ? host_->FindMovieNamed(name) : std::nullopt;
}

std::optional<host::Controller::ExternalMovie> PlayerController::FindMovieWithID(int32_t id) {
  return host_ ? host_->FindMovieWithID(id) : std::nullopt;
}

std::optional<std::string> PlayerController::MovieName() {
  PlayerMovie* movie = Movie();
  if (!movie) return std::nullopt;
  return movie->Name();
}

std::optional<int32_t> PlayerController::MovieID() {
  PlayerMovie* movie = Movie();
  return movie ? movie->ID() : std::nullopt;
}

// Only the VR tracks of its own movie have an instance here.
host::VRInstance* PlayerController::VRInstanceOf(host::Track* vrTrack) {
  PlayerMovie* movie = Movie();
  // The cast gives null for a null track as well as for one that is no PlayerTrack, so the next
  // test covers both before it asks for the track's movie.
  auto* track = dynamic_cast<PlayerTrack*>(vrTrack);
  if (!movie || !track || &track->Movie() != movie) return nullptr;
  VRTrackMedia* vr = track->VR();
  return vr ? vr->Instance() : nullptr;
}

}  // namespace pelo::player
