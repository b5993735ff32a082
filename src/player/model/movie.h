#pragma once
// The player's movies: a time scale, a duration, a current time, a matrix, a box and the
// window that shows it, and tracks in order. Each track has its dimensions, matrix,
// usage, print flag and edit list, and a media of its kind: sprites with their images and
// action variables, text samples over media time, video that reports a frame rate, the
// movie a movie track plays, the nodes and hot spots of a QuickTime VR world, or plain
// samples. A media runs on its movie's time scale unless its track gives it one of its
// own. Whatever the host interfaces can set is kept here, so that what the component
// changes can be shown. The media of every kind are in media.h and sprite_media.h.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "player/model/call_record.h"
#include "player/model/description.h"
#include "player/model/edit_list.h"
#include "player/model/media.h"
#include "player/model/sound_media.h"
#include "player/model/sprite_media.h"
#include "player/model/tween_media.h"

namespace pelo::player {

// The default window sits below a menu bar this high.
constexpr int16_t kMenuBarHeight = 22;

class PlayerTrack : public host::Track {
 public:
  PlayerTrack(PlayerMovie& movie, const TrackStatement& description);
  ~PlayerTrack() override;

  host::TrackID ID() const override { return id_; }
  std::string Name() const override;
  host::Media* GetMedia() override { return media_.get(); }
  host::TimeValue Duration() const override { return static_cast<host::TimeValue>(edits_.Duration()); }
  uint32_t Usage() const override { return usage_; }
  std::optional<std::pair<host::Fixed, host::Fixed>> Dimensions() const override {
    if (refusals_ & refusal::kDimensions) return std::nullopt;
    return std::pair{width_, height_};
  }
  // As a host lays a track out anew.
  void SetDimensions(host::Fixed width, host::Fixed height) {
    width_ = width;
    height_ = height;
  }
  std::optional<platform::MatrixRecord> Matrix() const override { return matrix_; }
  bool SetMatrix(const platform::MatrixRecord& matrix) override {
    matrix_ = matrix;
    return true;
  }
  std::optional<int16_t> Volume() const override { return volume_; }
  bool SetVolume(int16_t volume) override {
    volume_ = volume;
    return true;
  }
  std::optional<int16_t> Layer() const override { return layer_; }
  bool SetLayer(int16_t layer) override {
    layer_ = layer;
    return true;
  }
  std::optional<uint8_t> FirstUserDataByte(uint32_t type) const override;
  std::optional<host::TimeValue> MediaTimeOf(host::TimeValue trackTime) const override;
  bool DeleteSegment(host::TimeValue start, host::TimeValue duration) override;
  bool InsertMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                   host::Fixed rate) override;
  bool ScaleSegment(host::TimeValue start, host::TimeValue duration, host::TimeValue newDuration) override;
  // In place, without asking anything of the movie or the media through the interfaces.
  bool AppendTextNow(host::Movie& movie, std::string_view text) override;
  // Where the next sample begins through the edit list: inside a segment, the next
  // sample of the media after the media time shown; else where the next segment with
  // media starts.
  std::optional<host::TimeValue> NextSampleTime(host::TimeValue time) const override;

  PlayerMovie& Movie() const { return movie_; }
  // Where its dimensions lie through its matrix; nothing for a track that takes no room:
  // one without dimensions, or one that refuses them.
  std::optional<platform::Rect> PlacedBounds() const;
  TrackKind Kind() const { return kind_; }
  // The path that names this track from the root movie or its movie's ID.
  TrackPath Path() const;
  const EditList& Edits() const { return edits_; }
  // Where the media ends, in its own time units.
  int64_t MediaEnd() const;

  SpriteTrackMedia* Sprite();
  // A text track's media is text media, and only its.
  TextTrackMedia* Text() { return kind_ == TrackKind::kText ? static_cast<TextTrackMedia*>(media_.get()) : nullptr; }
  VideoTrackMedia* Video();
  MovieTrackMedia* MovieMedia();
  VRTrackMedia* VR();
  SoundTrackMedia* Sound();
  TweenTrackMedia* Tween();
  PlainTrackMedia* Plain();

  // Once the movie is described: the samples the track was given a count of, and an edit
  // list that covers its samples (or its duration, as an empty segment).
  void EndDescription();
  // The editing calls made of the track and its media since the record was last taken.
  CallRecord& Calls() { return calls_; }
  // The text the track shows at its movie's current time, through its edit list within
  // the track (an empty text in an empty segment) and at the movie time in media units
  // outside it, where a text that covers all time still shows; none without text media.
  std::optional<std::string> TextShownNow();
  // The same at any time of its movie.
  std::optional<std::string> TextShownAt(int64_t time);
  // The media time the track plays at a time of its movie: through its edit list within
  // the track (nothing in an empty segment), at the movie time in media units outside it.
  std::optional<int64_t> MediaTimeAt(int64_t time) const;
  std::optional<int64_t> MediaTimeNow() const;

 private:
  PlayerMovie& movie_;
  host::TrackID id_;
  TrackKind kind_;
  std::string name_;
  host::Fixed width_ = 0;
  host::Fixed height_ = 0;
  platform::MatrixRecord matrix_;
  int16_t volume_ = kFullVolume;
  int16_t layer_ = 0;
  uint32_t usage_ = 0;
  std::optional<uint8_t> printable_;
  std::optional<int32_t> declaredDuration_;
  int32_t sampleCount_ = 0;
  uint32_t refusals_ = 0;
  bool described_ = false;
  EditList edits_;
  mutable CallRecord calls_;
  std::unique_ptr<host::Media> media_;  // after the record it writes into

  TimeScales Scales() const;
  void MakeSamples();
  bool InsertOwnMedia(host::TimeValue trackStart, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                      host::Fixed rate);
};

class PlayerMovie : public host::Movie {
 public:
  PlayerMovie();
  ~PlayerMovie() override;
  PlayerMovie(const PlayerMovie&) = delete;
  PlayerMovie& operator=(const PlayerMovie&) = delete;

  void Describe(const MovieStatement& description);
  PlayerTrack& AddTrack(const TrackStatement& description);
  // A track made for this movie, of a class derived from PlayerTrack perhaps.
  PlayerTrack& AddTrack(std::unique_ptr<PlayerTrack> track);
  // Disposes of the track now (and of the movie it plays); false when there is none.
  bool RemoveTrack(host::TrackID id);
  void SetCurrentTime(int32_t time) { time_ = time; }
  void SetLoadState(int32_t state) { loadState_ = state; }
  // The movie lasts this long from now on, whatever its tracks (a positive duration).
  void SetDuration(int32_t duration) { duration_ = duration; }
  // Where the movie sits among the movies of a script: its path, the controller that
  // plays it and the movie whose track plays it.
  void Place(TrackPath path, host::Controller* controller, const PlayerMovie* parent);
  // Once the movie is described: every track settles, and so do the movies they play.
  void EndDescription(std::ostream& out);
  // The count of tracks that live, shared with other movies so that new tracks stay
  // within the bound of all movies together.
  void ShareTrackCount(std::shared_ptr<size_t> count);

  const std::string& Name() const { return name_; }
  std::optional<int32_t> ID() const { return id_; }
  const TrackPath& Path() const { return path_; }
  host::Controller* Controller() const { return controller_; }
  PlayerTrack* FindTrack(host::TrackID id);
  // The track's position, from 1; 0 for a track of another movie.
  int32_t IndexOf(const PlayerTrack& track) const;

  int32_t TimeScale() const override { return timeScale_; }
  int32_t CurrentTime() const override { return time_; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override;
  host::Track* TrackByID(host::TrackID id) override { return FindTrack(id); }
  host::Track* TrackNamed(std::string_view name) override;
  host::TimeValue Duration() const override;
  int32_t LoadState() const override { return loadState_; }
  host::Track* FirstVRTrack() override;
  platform::MatrixRecord Matrix() const override { return matrix_; }
  std::optional<platform::Rect> NaturalBox() const override;
  std::optional<platform::Rect> WindowBounds() const override;
  host::Track* NewTrack(host::MediaType type, host::Fixed width, host::Fixed height,
                        const platform::MatrixRecord& matrix) override;

 private:
  std::string name_;
  std::optional<int32_t> id_;
  int32_t timeScale_ = 600;
  int32_t duration_ = 0;
  int32_t time_ = 0;
  int32_t loadState_ = host::load_state::kComplete;
  platform::MatrixRecord matrix_;
  std::optional<platform::Rect> box_;
  std::optional<std::optional<platform::Rect>> window_;
  uint32_t refusals_ = 0;
  TrackPath path_;
  host::Controller* controller_ = nullptr;
  const PlayerMovie* parent_ = nullptr;
  std::shared_ptr<size_t> liveTracks_;  // declared before the tracks, which it outlives
  std::vector<std::unique_ptr<PlayerTrack>> tracks_;  // in order
  std::unordered_map<host::TrackID, PlayerTrack*> byID_;  // the first track of each ID
  NameIndex<PlayerTrack*> byName_;                        // the first track of each name
};

}  // namespace pelo::player
