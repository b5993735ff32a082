#pragma once
// Every movie of a script with the controller that plays it: the root movie, the movies
// that movie tracks play, and external movies the host finds by name or ID. A movie that
// a track plays goes with the track; its controller stays until the set goes, since the
// component may remember a controller longer than the movie lives.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "pelo/host/controller.h"
#include "player/model/movie.h"
#include "player/run/controller.h"
#include "player/script/statements.h"

namespace pelo::player {

class MovieSet {
 public:
  MovieSet(std::ostream& out, ControllerHost* host);
  ~MovieSet();
  MovieSet(const MovieSet&) = delete;
  MovieSet& operator=(const MovieSet&) = delete;

  PlayerMovie& Root() { return *root_; }
  PlayerController& RootController() { return *controllers_.front(); }

  // A new movie played by the movie track; null when the track is no movie track or
  // plays one already.
  PlayerMovie* AddPlayed(PlayerTrack& movieTrack);
  // A new external movie, which paths name by its ID.
  PlayerMovie& AddExternal(int32_t id);

  // Among all movies that live, in the order they were made: the first of that exact
  // name, or of that ID.
  std::optional<host::Controller::ExternalMovie> FindNamed(std::string_view name);
  std::optional<host::Controller::ExternalMovie> FindWithID(int32_t id);

  // What a path names now: a track, or a movie (the one its last track plays, or the one
  // of its ID, or the root for no path); null when it names nothing.
  PlayerTrack* FindTrack(const TrackPath& path);
  PlayerMovie* FindMovie(const std::optional<TrackPath>& path);

  // Once the description ends: every movie settles.
  void EndDescription();

 private:
  struct Entry {
    host::HostRef<host::Movie> alive;
    PlayerMovie* movie;
    PlayerController* controller;
  };

  std::ostream& out_;
  ControllerHost* host_;
  std::vector<std::unique_ptr<PlayerController>> controllers_;  // the root's first
  std::unique_ptr<PlayerMovie> root_;
  std::vector<std::unique_ptr<PlayerMovie>> externals_;
  std::vector<Entry> movies_;
  std::shared_ptr<size_t> liveTracks_ = std::make_shared<size_t>(0);  // of every movie

  PlayerController& NewController(PlayerMovie& movie);
  PlayerMovie* Start(const TrackPath& path);
};

}  // namespace pelo::player
