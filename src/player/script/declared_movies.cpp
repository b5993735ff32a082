/*
 * Checks each thing a script declares against what came before and records it, giving back an
 * error message when it is refused. The movies stand in a deque with the root at index 0, and a
 * movie track names the movie it plays by index, so a path is followed from track to child index
 * to track. The Add methods test duplicates and limits before they count or store, so a refused
 * call leaves the tables as they were. Totals per track and for the whole script are kept side by
 * side.
 */
#include "player/script/declared_movies.h"

#include "player/script/script.h"

namespace pelo::player {

namespace {

using namespace script_limits;

std::string Count(size_t count) { return std::to_string(count); }

// The path up to and including its k-th track, as messages name it.
std::string Prefix(const TrackPath& path, size_t tracks) {
  // `tracks` must not exceed the path's length. FindTrack passes k + 1, so a message about 3/5/7
  // that fails at its second track names just the first two.
  TrackPath prefix{path.movieID, {path.tracks.begin(), path.tracks.begin() + static_cast<std::ptrdiff_t>(tracks)}};
  return FormatPath(prefix);
}

}  // namespace

// The root takes index 0, which StartOf gives for a path without a movie ID.
DeclaredMovies::DeclaredMovies() { movies_.emplace_back(); }

// Looks without recording, so an ID can be tested before its movie has an index. SetMovieID tests
// again as it records.
std::optional<std::string> DeclaredMovies::CheckMovieID(int32_t id) const {
  if (moviesByID_.count(id)) return "movie ID " + std::to_string(id) + " is given twice";
  return std::nullopt;
}

std::optional<std::string> DeclaredMovies::SetMovieID(size_t movie, int32_t id) {
  // emplace leaves an existing entry alone, so the movie that took the ID first keeps it.
  if (!moviesByID_.emplace(id, movie).second) return "movie ID " + std::to_string(id) + " is given twice";
  return std::nullopt;
}

std::variant<size_t, std::string> DeclaredMovies::AddMovie(const std::optional<TrackPath>& playedBy, int32_t timeScale) {
  // The root is in movies_ from the start and counts towards the limit.
  if (movies_.size() == kMaxMovies) return "a script describes at most " + Count(kMaxMovies) + " movies";
  Track* player = nullptr;
  if (playedBy) {
    std::variant<FoundTrack, std::string> found = FindTrack(*playedBy);
    if (auto* error = std::get_if<std::string>(&found)) return std::move(*error);
    player = std::get<FoundTrack>(found).track;
    if (player->kind != TrackKind::kMovie) return "track " + FormatPath(*playedBy) + " is not a movie track";
    // A track plays one movie at most, and only a new movie is linked here, to a track that exists
    // already, so these links cannot form a loop.
    if (player->childMovie) return "track " + FormatPath(*playedBy) + " plays a movie already";
  }
  // Appending to a deque keeps references to its elements valid, so `player`, which points into an
  // earlier movie, can still be written below. A vector could leave it dangling.
  movies_.emplace_back();
  movies_.back().timeScale = timeScale;
  if (player) player->childMovie = movies_.size() - 1;
  return movies_.size() - 1;
}

std::variant<DeclaredMovies::Track*, std::string> DeclaredMovies::AddTrack(size_t movie, host::TrackID id,
                                                                           TrackKind kind) {
  Movie& into = movies_[movie];
  // Tested before the limits, so a repeated ID in a full movie is reported as a repeat.
  if (into.tracks.count(id)) return "track " + std::to_string(id) + " is declared twice";
  if (into.tracks.size() == kMaxTracksPerMovie) return "a movie holds at most " + Count(kMaxTracksPerMovie) + " tracks";
  if (tracks_ == kMaxTracks) return "a script declares at most " + Count(kMaxTracks) + " tracks";
  ++tracks_;
  // The map's elements stay in place when it grows, so the pointer returned here outlives later
  // AddTrack calls.
  Track& track = into.tracks[id];
  track.kind = kind;
  return &track;
}

std::optional<std::string> DeclaredMovies::AddSprite(Track& track, host::TrackID trackID, int32_t sprite) {
  if (track.sprites.count(sprite))
    return "sprite " + std::to_string(sprite) + " of track " + std::to_string(trackID) + " is declared twice";
  if (track.sprites.size() == kMaxSpritesPerTrack)
    return "a sprite track holds at most " + Count(kMaxSpritesPerTrack) + " sprites";
  if (sprites_ == kMaxSprites) return "a script declares at most " + Count(kMaxSprites) + " sprites";
  ++sprites_;
  track.sprites.insert(sprite);
  return std::nullopt;
}

std::optional<std::string> DeclaredMovies::AddImage(Track& track, host::TrackID trackID, int32_t index) {
  // With 2 images held only index 3 passes, so a count is enough to know which images exist. A
  // negative index turns into a huge size_t and is refused too.
  if (static_cast<size_t>(index) != track.images + 1)
    return "image " + std::to_string(index) + " of track " + std::to_string(trackID) + " must be image " +
           Count(track.images + 1) + ": images are numbered in order from 1";
  if (track.images == kMaxImagesPerTrack) return "a sprite track holds at most " + Count(kMaxImagesPerTrack) + " images";
  if (images_ == kMaxImages) return "a script declares at most " + Count(kMaxImages) + " images";
  ++images_;
  ++track.images;
  return std::nullopt;
}

std::optional<std::string> DeclaredMovies::AddSamples(Track& track, size_t count) {
  // Compares with the room left instead of adding first, so a huge count cannot wrap around. This
  // relies on the totals never passing their limits.
  if (count > kMaxSamplesPerTrack - track.samples)
    return "a track holds at most " + Count(kMaxSamplesPerTrack) + " samples";
  if (count > kMaxSamples - samples_) return "a script declares at most " + Count(kMaxSamples) + " samples";
  samples_ += count;
  track.samples += count;
  return std::nullopt;
}

std::optional<std::string> DeclaredMovies::AddTween(Track& track, host::TrackID trackID, int32_t at,
                                                    std::optional<int32_t> duration, int32_t id) {
  const std::string where = "the tween sample at " + std::to_string(at) + " of track " + std::to_string(trackID);
  if (track.tweens == kMaxTweensPerTrack)
    return "a tween track holds at most " + Count(kMaxTweensPerTrack) + " tweens";
  if (tweens_ == kMaxTweens) return "a script declares at most " + Count(kMaxTweens) + " tweens";
  auto found = track.tweenSamples.find(at);
  if (found == track.tweenSamples.end()) {
    // Only the first tween at a start counts as a sample; later ones join it. When the sample is
    // refused, nothing has been entered yet.
    if (std::optional<std::string> error = AddSamples(track, 1)) return error;
    found = track.tweenSamples.emplace(at, Track::TweenSample{duration, {}}).first;
  } else if (duration && duration != found->second.duration) {
    // A tween that gives no duration accepts the sample's. One that gives 600 is refused if the
    // sample has another duration or none, since an empty optional equals no number.
    return where + " lasts " + (found->second.duration ? std::to_string(*found->second.duration) : "one second") +
           " already";
  }
  // A new sample has no IDs, so this can refuse only a tween joining an older sample, and no
  // sample is left counted without a tween.
  if (!found->second.ids.insert(id).second) return where + " has tween " + std::to_string(id) + " already";
  ++tweens_;
  ++track.tweens;
  return std::nullopt;
}

std::variant<size_t, std::string> DeclaredMovies::StartOf(const TrackPath& path) const {
  if (!path.movieID) return size_t{0};
  auto found = moviesByID_.find(*path.movieID);
  if (found == moviesByID_.end()) return "no movie with ID " + std::to_string(*path.movieID);
  return found->second;
}

std::variant<DeclaredMovies::FoundTrack, std::string> DeclaredMovies::FindTrack(const TrackPath& path) {
  std::variant<size_t, std::string> start = StartOf(path);
  if (auto* error = std::get_if<std::string>(&start)) return std::move(*error);
  size_t movie = std::get<size_t>(start);
  if (path.tracks.empty()) return "a path names a track";
  // For 3/5, track 3 is looked up in the starting movie, then track 5 in the movie that track 3
  // plays. Each track but the last must play a movie; the last may be of any kind, and callers
  // test it.
  for (size_t k = 0;; ++k) {
    auto found = movies_[movie].tracks.find(path.tracks[k]);
    if (found == movies_[movie].tracks.end()) return "no track " + Prefix(path, k + 1);
    if (k + 1 == path.tracks.size()) return FoundTrack{movie, &found->second};
    if (!found->second.childMovie) return "track " + Prefix(path, k + 1) + " plays no movie";
    movie = *found->second.childMovie;
  }
}

std::variant<size_t, std::string> DeclaredMovies::FindMovie(const TrackPath& path) {
  // Without tracks the path means its starting movie: the one of its ID, or the root. FindTrack
  // would refuse such a path.
  if (path.tracks.empty()) return StartOf(path);
  std::variant<FoundTrack, std::string> found = FindTrack(path);
  if (auto* error = std::get_if<std::string>(&found)) return std::move(*error);
  const Track& track = *std::get<FoundTrack>(found).track;
  if (!track.childMovie) return "track " + FormatPath(path) + " plays no movie";
  return *track.childMovie;
}

}  // namespace pelo::player
