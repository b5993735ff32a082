/*
 * Owns the root movie, the external movies and a controller for each movie, and finds movies and
 * tracks by path, name or ID. Each movie passes through NewController, which ties it to its
 * controller and enters it in the list that the searches walk. Movies played inside a track belong
 * to that track's media, so they are reached through their parents or that list.
 */
#include "player/run/movie_set.h"

namespace pelo::player {

MovieSet::MovieSet(std::ostream& out, ControllerHost* host)
    : out_(out), host_(host), root_(std::make_unique<PlayerMovie>()) {
  PlayerController& controller = NewController(*root_);
  root_->Place({}, &controller, nullptr);
}

// The movies go before the controllers that outlive them.
MovieSet::~MovieSet() {
  externals_.clear();
  root_.reset();
}

PlayerController& MovieSet::NewController(PlayerMovie& movie) {
  controllers_.push_back(std::make_unique<PlayerController>(out_));
  // The reference is to the object behind the pointer, so it stays valid when the vector grows.
  PlayerController& controller = *controllers_.back();
  controller.Attach(&movie, host_);
  movie.ShareTrackCount(liveTracks_);
  movies_.push_back({&movie, &movie, &controller});
  return controller;
}

PlayerMovie* MovieSet::AddPlayed(PlayerTrack& movieTrack) {
  MovieTrackMedia* media = movieTrack.MovieMedia();
  // A track that plays no movies, or already has one, is left untouched.
  if (!media || media->Child()) return nullptr;
  auto movie = std::make_unique<PlayerMovie>();
  PlayerMovie* played = movie.get();
  PlayerController& controller = NewController(*played);
  // Placed with its path and parent movie before the media takes it over.
  played->Place(movieTrack.Path(), &controller, &movieTrack.Movie());
  media->Play(std::move(movie), &controller);
  return played;
}

PlayerMovie& MovieSet::AddExternal(int32_t id) {
  externals_.push_back(std::make_unique<PlayerMovie>());
  PlayerMovie& movie = *externals_.back();
  // The path has the ID and no tracks, which is how Start recognizes an external movie.
  movie.Place({id, {}}, &NewController(movie), nullptr);
  return movie;
}

std::optional<host::Controller::ExternalMovie> MovieSet::FindNamed(std::string_view name) {
  for (const Entry& entry : movies_) {
    // `alive` is tested before the movie pointer is followed. Among equal names the movie added
    // first wins, and the root comes before the rest.
    if (entry.alive && entry.movie->Name() == name) return host::Controller::ExternalMovie{entry.movie, entry.controller};
  }
  return std::nullopt;
}

std::optional<host::Controller::ExternalMovie> MovieSet::FindWithID(int32_t id) {
  for (const Entry& entry : movies_) {
    if (entry.alive && entry.movie->ID() == id) return host::Controller::ExternalMovie{entry.movie, entry.controller};
  }
  return std::nullopt;
}

PlayerMovie* MovieSet::Start(const TrackPath& path) {
  if (!path.movieID) return root_.get();
  std::optional<host::Controller::ExternalMovie> found = FindWithID(*path.movieID);
  // The cast holds because NewController enters only PlayerMovie objects.
  return found ? static_cast<PlayerMovie*>(found->movie) : nullptr;
}

// Goes down one movie per ID: for tracks 3, 5 it finds track 3 in the starting movie, then track 5
// in the movie that track 3 plays. A missing step, or a path without tracks, gives null.
PlayerTrack* MovieSet::FindTrack(const TrackPath& path) {
  PlayerMovie* movie = Start(path);
  for (size_t k = 0; movie && k < path.tracks.size(); ++k) {
    PlayerTrack* track = movie->FindTrack(path.tracks[k]);
    if (!track || k + 1 == path.tracks.size()) return track;
    MovieTrackMedia* media = track->MovieMedia();
    movie = media ? media->Child() : nullptr;
  }
  return nullptr;
}

// A path that ends in a track means the movie played there, so a track without one gives null.
PlayerMovie* MovieSet::FindMovie(const std::optional<TrackPath>& path) {
  if (!path) return root_.get();
  if (path->tracks.empty()) return Start(*path);
  PlayerTrack* track = FindTrack(*path);
  MovieTrackMedia* media = track ? track->MovieMedia() : nullptr;
  return media ? media->Child() : nullptr;
}

void MovieSet::EndDescription() {
  root_->EndDescription(out_);
  for (const auto& movie : externals_) movie->EndDescription(out_);
}

}  // namespace pelo::player
