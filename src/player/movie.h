#pragma once
// The player's movie: a time scale, a duration, a current time and tracks. Sprite tracks
// keep action variables; text tracks keep text samples over media time. A media runs on
// its movie's time scale unless its track gives it one of its own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/movie.h"
#include "player/script.h"

namespace pelo::player {

class PlayerMovie;

// The time scale of a media: its own when the track gives one, else its movie's.
class MediaClock {
 public:
  MediaClock(const PlayerMovie& movie, std::optional<int32_t> timeScale) : movie_(movie), timeScale_(timeScale) {}
  int32_t TimeScale() const;

 private:
  const PlayerMovie& movie_;
  std::optional<int32_t> timeScale_;
};

// Action variables by ID, in one flat table with open addressing: a variable is written
// and read at every action, and never removed.
class ActionVariables {
 public:
  const VariableValue* Find(int32_t variableID) const;
  // The variable, added as the number 0 when it is new.
  VariableValue& FindOrAdd(int32_t variableID);

 private:
  struct Slot {
    int32_t id = 0;
    bool used = false;
    VariableValue value;
  };

  std::vector<Slot> slots_;  // empty, or a power of two of them, at most half used
  size_t count_ = 0;
  int shift_ = 64;  // 64 less the bits of a slot index

  size_t Home(int32_t variableID) const;
  size_t SlotOf(int32_t variableID) const;
  void Grow();
};

class SpriteTrackMedia : public host::SpriteMedia {
 public:
  explicit SpriteTrackMedia(MediaClock clock) : clock_(clock) {}

  host::MediaType Type() const override;
  int32_t TimeScale() const override;
  void SetActionVariable(int32_t variableID, float value) override;
  void SetActionVariableToString(int32_t variableID, std::string_view text) override;
  std::optional<float> GetActionVariable(int32_t variableID) const override;

  // The variable as it was written; nothing when it never was.
  std::optional<VariableValue> Variable(int32_t variableID) const;
  // How many times a variable was written.
  int WriteCount() const { return writes_; }

 private:
  MediaClock clock_;
  ActionVariables variables_;
  int writes_ = 0;
};

class TextTrackMedia : public host::TextMedia {
 public:
  // Until the first sample is added, one sample covers all time with `text`.
  TextTrackMedia(MediaClock clock, std::string text);

  host::MediaType Type() const override;
  int32_t TimeScale() const override;
  std::optional<std::string> TextAt(int32_t mediaTime) const override;
  bool ReplaceTextAt(int32_t mediaTime, std::string_view text) override;
  int32_t SampleCount() const override;
  std::optional<std::string> SampleText(int32_t sampleNumber) const override;

  // Samples come in time order and do not overlap (the script parser sees to that).
  void AddSample(int32_t at, int32_t duration, std::string text);
  // How many times a sample's text was replaced.
  int ReplacementCount() const { return replacements_; }

 private:
  struct Sample {
    int64_t start;
    int64_t end;  // exclusive
    std::string text;
  };

  MediaClock clock_;
  std::vector<Sample> samples_;
  int replacements_ = 0;
  bool hasDefaultSample_ = true;

  std::optional<size_t> SampleAt(int32_t mediaTime) const;  // the index of the covering sample
};

class PlayerTrack : public host::Track {
 public:
  PlayerTrack(host::TrackID id, std::string name, std::unique_ptr<host::Media> media)
      : id_(id), name_(std::move(name)), media_(std::move(media)) {}

  host::TrackID ID() const override { return id_; }
  std::string Name() const override;
  host::Media* GetMedia() override { return media_.get(); }

  SpriteTrackMedia* Sprite();
  TextTrackMedia* Text();

 private:
  host::TrackID id_;
  std::string name_;
  std::unique_ptr<host::Media> media_;
};

class PlayerMovie : public host::Movie {
 public:
  void Describe(const MovieStatement& description);
  PlayerTrack& AddTrack(const TrackStatement& description);
  void SetCurrentTime(int32_t time) { time_ = time; }

  const std::string& Name() const { return name_; }
  int32_t Duration() const { return duration_; }
  PlayerTrack* FindTrack(host::TrackID id);

  int32_t TimeScale() const override { return timeScale_; }
  int32_t CurrentTime() const override { return time_; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override;
  host::Track* TrackByID(host::TrackID id) override { return FindTrack(id); }

 private:
  std::string name_;
  int32_t timeScale_ = 600;
  int32_t duration_ = 0;
  int32_t time_ = 0;
  std::vector<std::unique_ptr<PlayerTrack>> tracks_;  // in declaration order
};

}  // namespace pelo::player
