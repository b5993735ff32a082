#pragma once
// The media of the player's tween tracks: samples over media time, each an atom container
// of tween atoms ('twen', with the tween's ID as the atom's). A sample lasts as long as
// its first tween said, but no further than the next sample's start; the time between
// samples has none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/atoms.h"
#include "platform/fourcc.h"
#include "player/model/media.h"

namespace pelo::player {

class TweenTrackMedia final : public PlayerMedia<host::Media> {
 public:
  explicit TweenTrackMedia(MediaClock clock);

  // Adds a tween atom to the sample that starts at `at`, made lasting `duration` when
  // there is none yet; false when that sample has a tween of the ID already.
  bool AddTween(int32_t at, int32_t duration, int32_t id, uint32_t type, std::span<const uint8_t> data);
  // Where the media ends: the end of its last sample.
  int64_t End() const;

  int32_t SampleCount() const override { return static_cast<int32_t>(samples_.size()); }
  std::optional<host::MediaSample> ReadSample(host::TimeValue mediaTime) const override;
  std::optional<host::TimeValue> SampleTime(int32_t sampleNumber) const override;
  // An edit adds a sample of any bytes after the last one.
  std::optional<host::TimeValue> AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                           std::span<const uint8_t> description) override;

 private:
  struct Sample {
    int64_t start = 0;
    int64_t duration = 0;
    platform::AtomTreeBuilder atoms;
    mutable std::optional<std::vector<uint8_t>> bytes;  // what the atoms build, once asked for
  };

  std::vector<Sample> samples_;  // by start
  size_t bytes_ = 0;             // of the samples that edits added

  int64_t EndOf(size_t index) const;
};

}  // namespace pelo::player
