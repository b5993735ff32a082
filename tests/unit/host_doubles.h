#pragma once
// The few host answers the player's model cannot give, each a class derived from the
// player's own that changes one call and nothing else, and the player's answers about
// other movies for tests that build their movies themselves.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "player/model/imaging.h"
#include "player/model/movie.h"
#include "player/model/vr_world.h"
#include "player/run/controller.h"
#include "player/run/host.h"
#include "player/run/movie_set.h"
#include "player/script/statements.h"

namespace pelo::host_doubles {

// A track whose duration is whatever the test sets, negative ones included, which no
// edit list makes.
class TrackOfAnyDuration final : public player::PlayerTrack {
 public:
  TrackOfAnyDuration(player::PlayerMovie& movie, const player::TrackStatement& description)
      : PlayerTrack(movie, description) {}

  host::TimeValue Duration() const override { return duration; }

  host::TimeValue duration = 0;
};

// Puts such a track into the movie in place of the track of its ID.
template <class Track>
Track& ReplaceTrack(player::PlayerMovie& movie, const player::TrackStatement& description) {
  movie.RemoveTrack(description.id);
  auto track = std::make_unique<Track>(movie, description);
  Track& added = *track;
  movie.AddTrack(std::move(track));
  return added;
}

// A movie's controller that keeps every track it was asked the VR instance of, and may
// answer for its movie's VR tracks with an instance of the test's own.
class VRAnsweringController final : public player::PlayerController {
 public:
  explicit VRAnsweringController(std::ostream& out) : PlayerController(out) {}

  host::VRInstance* VRInstanceOf(host::Track* vrTrack) override {
    tracksAsked.push_back(vrTrack);
    host::VRInstance* own = PlayerController::VRInstanceOf(vrTrack);
    return own && instead ? instead : own;
  }

  std::vector<host::Track*> tracksAsked;
  host::VRInstance* instead = nullptr;
};

// A VR instance whose interaction properties hold just what the test puts in them (none
// at first), values that no player's instance keeps, such as a click hysteresis beyond
// 16 bits, included.
class VRInstanceHolding final : public player::PlayerVRInstance {
 public:
  using PlayerVRInstance::PlayerVRInstance;

  std::optional<int32_t> GetInteractionInteger(uint32_t property) const override {
    auto found = integers.find(property);
    return found == integers.end() ? std::nullopt : std::optional<int32_t>(found->second);
  }
  std::optional<float> GetInteractionFloat(uint32_t property) const override {
    auto found = floats.find(property);
    return found == floats.end() ? std::nullopt : std::optional<float>(found->second);
  }

  std::map<uint32_t, int32_t> integers;
  std::map<uint32_t, float> floats;
};

// A VR instance that turns no panorama coordinate into angles.
class VRInstanceWithoutCoordinates final : public player::PlayerVRInstance {
 public:
  using PlayerVRInstance::PlayerVRInstance;

  std::optional<std::pair<float, float>> CoordToAngles(float, float) const override { return std::nullopt; }
};

// A VR instance that keeps every node it was asked the information of, and holds nothing
// in the information of the nodes the test names.
class VRInstanceAskedForNodes final : public player::PlayerVRInstance {
 public:
  using PlayerVRInstance::PlayerVRInstance;

  std::optional<platform::AtomContainer> NodeInformation(int32_t nodeID) const override {
    nodeIDsAsked.push_back(nodeID);
    if (emptyNodes.contains(nodeID)) return platform::AtomContainer();
    return PlayerVRInstance::NodeInformation(nodeID);
  }

  mutable std::vector<int32_t> nodeIDsAsked;
  std::set<int32_t> emptyNodes;
};

// A port whose top-left corner lies elsewhere than (0, 0), as a back buffer's may.
class PortAt final : public player::PlayerPort {
 public:
  PortAt(std::ostream& out, std::string_view name, platform::Point origin) : PlayerPort(out, name), origin_(origin) {}

  platform::Point Origin() const override { return origin_; }

 private:
  platform::Point origin_;
};

// The player's imaging, keeping every track it was told to stop drawing offscreen (by
// address, so that a track already disposed of is never touched).
class ImagingThatKeepsStops final : public player::PlayerImaging {
 public:
  using PlayerImaging::PlayerImaging;

  void StopDrawingTrackOffscreen(host::Track& track) override {
    stopped.push_back(&track);
    PlayerImaging::StopDrawingTrackOffscreen(track);
  }

  std::vector<const host::Track*> stopped;
};

// The player's host with that imaging in place of its own.
class HostKeepingStops final : public player::PlayerHost {
 public:
  explicit HostKeepingStops(std::ostream& out) : PlayerHost(player::HostFacts{}, 0, out), imaging(out) {}

  host::Imaging& GetImaging() override { return imaging; }

  ImagingThatKeepsStops imaging;
};

// What a player answers a controller about other movies, for a test's own movie (the
// stage, which the player would hold as its root) and the movies of a set beside it; it
// keeps the names it was asked for, as given.
class MoviesBesideTheStage final : public player::ControllerHost {
 public:
  MoviesBesideTheStage(player::PlayerMovie& stage, host::Controller& stageController)
      : stage_(stage), stageController_(stageController) {}

  // The tests that use it send no event to a sprite.
  void RunEventActions(const host::EventActions&, host::Track*, int32_t) override {}
  std::optional<host::Controller::ExternalMovie> FindMovieNamed(std::string_view name) override {
    namesAsked.emplace_back(name);
    if (stage_.Name() == name) return host::Controller::ExternalMovie{&stage_, &stageController_};
    return movies.FindNamed(name);
  }
  std::optional<host::Controller::ExternalMovie> FindMovieWithID(int32_t id) override {
    if (stage_.ID() == id) return host::Controller::ExternalMovie{&stage_, &stageController_};
    return movies.FindWithID(id);
  }

  // An external movie of that name and ID and time scale.
  player::PlayerMovie& AddMovie(std::string name, int32_t id, int32_t timeScale = 600) {
    player::PlayerMovie& movie = movies.AddExternal(id);
    player::MovieStatement description;
    description.name = std::move(name);
    description.timeScale = timeScale;
    description.id = id;
    description.external = true;
    movie.Describe(description);
    return movie;
  }

  std::ostringstream printed;
  player::MovieSet movies{printed, nullptr};
  std::vector<std::string> namesAsked;

 private:
  player::PlayerMovie& stage_;
  host::Controller& stageController_;
};

}  // namespace pelo::host_doubles
