#pragma once
// Movies, tracks and the media behind them, as the component relies on them.
// The host owns every object handed out here; they stay valid while the movie lives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelo::host {

using TrackID = int32_t;
using MediaType = uint32_t;  // four-character code: 'sprt', 'text', ...

class SpriteMedia;
class TextMedia;

// What a track's media handler offers. Setting a sprite variable on media that is not
// sprite media does nothing, which is why callers go through AsSprite().
class Media {
 public:
  virtual ~Media() = default;
  virtual MediaType Type() const = 0;
  virtual int32_t TimeScale() const = 0;
  virtual SpriteMedia* AsSprite() { return nullptr; }
  virtual TextMedia* AsText() { return nullptr; }
};

// Sprite media: the action variables of a sprite track.
class SpriteMedia : public Media {
 public:
  virtual void SetActionVariable(int32_t variableID, float value) = 0;
  virtual void SetActionVariableToString(int32_t variableID, std::string_view text) = 0;
  // The variable's value as a number; a string variable reads as its leading number.
  virtual std::optional<float> GetActionVariable(int32_t variableID) const = 0;
  SpriteMedia* AsSprite() override { return this; }
};

// Text media: the text sample shown at a media time, and the samples themselves.
class TextMedia : public Media {
 public:
  // The text of the sample that covers the media time; nothing when no sample does.
  virtual std::optional<std::string> TextAt(int32_t mediaTime) const = 0;
  // Replaces the text of the sample that covers the media time; false when none does.
  virtual bool ReplaceTextAt(int32_t mediaTime, std::string_view text) = 0;
  virtual int32_t SampleCount() const = 0;
  // The bytes of sample n (from 1), or nothing when it cannot be read.
  virtual std::optional<std::string> SampleText(int32_t sampleNumber) const = 0;
  TextMedia* AsText() override { return this; }
};

class Track {
 public:
  virtual ~Track() = default;
  virtual TrackID ID() const = 0;
  // The track's 'name' user data, at most 255 bytes; empty when it has none.
  virtual std::string Name() const = 0;
  // The track's media handler, or null for a track without media.
  virtual Media* GetMedia() = 0;
};

class Movie {
 public:
  virtual ~Movie() = default;
  virtual int32_t TimeScale() const = 0;
  virtual int32_t CurrentTime() const = 0;
  virtual int32_t TrackCount() const = 0;
  virtual Track* TrackAt(int32_t index) = 0;  // from 1; null outside
  virtual Track* TrackByID(TrackID id) = 0;   // null when the movie has no such track
};

}  // namespace pelo::host
