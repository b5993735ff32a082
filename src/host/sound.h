#pragma once
// The sound of a media, as the equalizer and the tweens drive and read it: its balance,
// the equalizer's bands with the level each one measures, and the level meter of its two
// channels. Frequencies are in 16.16 hertz, levels from 0 to 255.
//
// Every operation has an answer for a host that cannot do it.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/fixed_point.h"

namespace pelo::host {

// What the level meter reads of the two channels.
struct LevelMeter {
  uint8_t left = 0;
  uint8_t right = 0;
};

class Sound {
 public:
  virtual ~Sound() = default;

  // -128 (left) to 127 (right), 0 in the middle.
  virtual std::optional<int16_t> Balance() const { return std::nullopt; }
  virtual bool SetBalance(int16_t /*balance*/) { return false; }

  // The bands the equalizer measures, by their centre frequencies; it may accept fewer
  // than it is given. The bands it accepted, as it reads them back.
  virtual bool SetEqualizerBands(std::span<const platform::Fixed> /*frequencies*/) { return false; }
  virtual std::vector<platform::Fixed> EqualizerBands() const { return {}; }
  // The level of each accepted band now, in band order, into as many bytes as `levels`
  // has (bands beyond it are not read, bytes beyond the bands are left as they are);
  // false when the levels cannot be read.
  virtual bool ReadEqualizerBandLevels(std::span<uint8_t> /*levels*/) const { return false; }

  virtual bool SetLevelMeteringEnabled(bool /*enabled*/) { return false; }
  virtual bool LevelMeteringEnabled() const { return false; }
  // What the meter reads now; nothing when it cannot be read.
  virtual std::optional<LevelMeter> LevelMeterInfo() const { return std::nullopt; }
};

}  // namespace pelo::host
