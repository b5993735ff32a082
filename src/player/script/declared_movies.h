#pragma once
// What the script parser knows of the movies a script describes, so that each line is
// checked against the lines before it: the tracks of each movie and their kinds, their
// sprites, images, samples, nodes, hot spots and event blocks, and which movie each movie
// track plays. It keeps a few bytes per thing declared, nothing of its content.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "player/script/statements.h"

namespace pelo::player {

class DeclaredMovies {
 public:
  struct Track {
    TrackKind kind = TrackKind::kSprite;
    std::optional<int32_t> timeScale;  // its media's own
    std::optional<size_t> childMovie;  // the movie it plays
    std::unordered_set<int32_t> sprites;
    size_t images = 0;
    size_t samples = 0;
    std::unordered_map<int32_t, std::unordered_set<int32_t>> nodes;  // node ID -> its hot spot IDs
    size_t hotSpots = 0;
    bool hasCurrentNode = false;
    std::set<std::pair<int32_t, int32_t>> eventBlocks;  // (sprite ID, event type)
    struct TweenSample {
      std::optional<int32_t> duration;
      std::unordered_set<int32_t> ids;
    };
    std::map<int32_t, TweenSample> tweenSamples;  // by start
    size_t tweens = 0;
  };
  struct Movie {
    std::unordered_map<host::TrackID, Track> tracks;
    std::optional<int32_t> timeScale;  // nothing for the root, whose time scale is known at the end
  };
  struct FoundTrack {
    size_t movie = 0;
    Track* track = nullptr;
  };

  DeclaredMovies();  // the root movie, without tracks

  size_t MovieCount() const { return movies_.size(); }
  Movie& MovieAt(size_t index) { return movies_[index]; }

  // Each returns an error message when the script may not declare that.
  std::optional<std::string> CheckMovieID(int32_t id) const;
  std::optional<std::string> SetMovieID(size_t movie, int32_t id);
  // A new movie, played by the movie track the path names or external; its index.
  std::variant<size_t, std::string> AddMovie(const std::optional<TrackPath>& playedBy, int32_t timeScale);
  std::variant<Track*, std::string> AddTrack(size_t movie, host::TrackID id, TrackKind kind);
  std::optional<std::string> AddSprite(Track& track, host::TrackID trackID, int32_t sprite);
  std::optional<std::string> AddImage(Track& track, host::TrackID trackID, int32_t index);
  std::optional<std::string> AddSamples(Track& track, size_t count);
  // A tween of ID `id` in the tween sample at `at`; the first tween of a sample gives its
  // duration, a later one may only give the same.
  std::optional<std::string> AddTween(Track& track, host::TrackID trackID, int32_t at, std::optional<int32_t> duration,
                                      int32_t id);

  // The track a path names, or why there is none.
  std::variant<FoundTrack, std::string> FindTrack(const TrackPath& path);
  // The movie a path names: the movie played by its last track, or the movie of its ID.
  std::variant<size_t, std::string> FindMovie(const TrackPath& path);

 private:
  std::deque<Movie> movies_;  // the root first, then in declaration order; tracks keep their places
  std::unordered_map<int32_t, size_t> moviesByID_;
  size_t tracks_ = 0;
  size_t sprites_ = 0;
  size_t images_ = 0;
  size_t samples_ = 0;
  size_t tweens_ = 0;

  std::variant<size_t, std::string> StartOf(const TrackPath& path) const;
};

}  // namespace pelo::player
