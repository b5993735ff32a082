#pragma once
// The media of the player's sound tracks: samples as any media has them, a balance, an
// equalizer that takes up to a bound of bands, level metering, and what the meters read
// over media time as the script's levels lines give it. A band reads the level of the
// listed frequency nearest to its own (the lower one on a tie); where no levels line
// covers the time, every level is 0.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "host/sound.h"
#include "platform/fourcc.h"
#include "player/model/description.h"
#include "player/model/media.h"

namespace pelo::player {

class SoundTrackMedia final : public SampledMedia<host::Media>, public host::Sound {
 public:
  // `now` gives the media time the track plays now, when it plays one.
  using MediaTimeNow = std::function<std::optional<int64_t>()>;

  SoundTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode, const TrackStatement& description);

  host::Sound* GetSound() override { return this; }
  void SetMediaTimeNow(MediaTimeNow now) { now_ = std::move(now); }
  // Lines come in time order and do not overlap (the script parser sees to that).
  void AddLevels(const LevelsStatement& levels);

  // host::Sound
  std::optional<int16_t> Balance() const override { return balance_; }
  bool SetBalance(int16_t balance) override;
  bool SetEqualizerBands(std::span<const platform::Fixed> frequencies) override;
  std::vector<platform::Fixed> EqualizerBands() const override { return bands_; }
  bool ReadEqualizerBandLevels(std::span<uint8_t> levels) const override;
  bool SetLevelMeteringEnabled(bool enabled) override;
  bool LevelMeteringEnabled() const override { return metering_; }
  std::optional<host::LevelMeter> LevelMeterInfo() const override;

  // What the meters read now, metering on or not.
  host::LevelMeter ChannelsNow() const;
  std::vector<uint8_t> BandLevelsNow() const;

 private:
  struct Levels {
    int64_t start;
    int64_t end;  // exclusive
    host::LevelMeter channels;
    std::vector<std::pair<int64_t, uint8_t>> bands;  // (frequency in 16.16, level), by frequency
  };

  int16_t balance_;
  size_t maxBands_;
  uint32_t refusals_;
  std::vector<platform::Fixed> bands_;  // what the equalizer took
  bool metering_ = false;
  std::vector<Levels> levels_;  // by time
  MediaTimeNow now_;

  const Levels* LevelsNow() const;
};

}  // namespace pelo::player
