/*
 * Answers what the meters and equalizer bands read at the current media time, from a list of level
 * lines. AddLevels fills the list; LevelsNow asks the now_ callback for the time and finds the
 * line covering it, and both ChannelsNow and BandLevelsNow read through that. Setters for the
 * equalizer and metering first check the refusal bits taken from the track's description.
 */
#include "player/model/sound_media.h"

#include <algorithm>

namespace pelo::player {

SoundTrackMedia::SoundTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode,
                                 const TrackStatement& description)
    : SampledMedia(platform::FourCC("soun"), clock, mode),
      balance_(description.balance),
      maxBands_(description.maxBands),
      refusals_(description.refusals) {}

void SoundTrackMedia::AddLevels(const LevelsStatement& levels) {
  Levels line{levels.at, int64_t{levels.at} + levels.duration, {levels.left, levels.right}, {}};
  const size_t count = std::min(levels.bands.size(), levels.bandLevels.size());
  // Widening to 64 bits before the shift keeps frequencies of 32768 and up from overflowing; 1000
  // becomes 65536000. Entries without a partner in the other list are dropped.
  for (size_t k = 0; k < count; ++k) line.bands.emplace_back(int64_t{levels.bands[k]} << 16, levels.bandLevels[k]);
  std::stable_sort(line.bands.begin(), line.bands.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  levels_.push_back(std::move(line));
}

bool SoundTrackMedia::SetBalance(int16_t balance) {
  balance_ = balance;
  return true;
}

bool SoundTrackMedia::SetEqualizerBands(std::span<const platform::Fixed> frequencies) {
  if (refusals_ & refusal::kEqualizer) return false;
  // Frequencies past the first maxBands_ are dropped and the call still succeeds, so
  // EqualizerBands tells what was taken.
  bands_.assign(frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t>(std::min(frequencies.size(), maxBands_)));
  return true;
}

bool SoundTrackMedia::ReadEqualizerBandLevels(std::span<uint8_t> levels) const {
  if (refusals_ & refusal::kEqualizer) return false;
  std::vector<uint8_t> now = BandLevelsNow();
  // When the caller's span is longer than the bands taken, its remaining bytes keep their old
  // values.
  std::copy_n(now.begin(), std::min(now.size(), levels.size()), levels.begin());
  return true;
}

bool SoundTrackMedia::SetLevelMeteringEnabled(bool enabled) {
  if (refusals_ & refusal::kMetering) return false;
  metering_ = enabled;
  return true;
}

std::optional<host::LevelMeter> SoundTrackMedia::LevelMeterInfo() const {
  if (!metering_) return std::nullopt;
  return ChannelsNow();
}

const SoundTrackMedia::Levels* SoundTrackMedia::LevelsNow() const {
  std::optional<int64_t> time = now_ ? now_() : std::nullopt;
  if (!time) return nullptr;
  auto after = std::upper_bound(levels_.begin(), levels_.end(), *time,
                                [](int64_t t, const Levels& line) { return t < line.start; });
  if (after == levels_.begin()) return nullptr;
  const Levels& line = *(after - 1);
  return *time < line.end ? &line : nullptr;
}

host::LevelMeter SoundTrackMedia::ChannelsNow() const {
  const Levels* line = LevelsNow();
  return line ? line->channels : host::LevelMeter{};
}

// Each band reads the listed frequency nearest to it, the lower of two as near.
std::vector<uint8_t> SoundTrackMedia::BandLevelsNow() const {
  std::vector<uint8_t> levels(bands_.size(), 0);
  const Levels* line = LevelsNow();
  if (!line || line->bands.empty()) return levels;
  for (size_t k = 0; k < bands_.size(); ++k) {
    const int64_t band = bands_[k];
    auto above = std::lower_bound(line->bands.begin(), line->bands.end(), band,
                                  [](const auto& listed, int64_t frequency) { return listed.first < frequency; });
    auto nearest = above;
    // With 100 and 200 listed, band 150 compares 50 <= 50 and takes 100, while 151 compares 51 <=
    // 49 and stays at 200.
    if (above == line->bands.end() || (above != line->bands.begin() && band - (above - 1)->first <= above->first - band))
      nearest = above - 1;
    levels[k] = nearest->second;
  }
  return levels;
}

}  // namespace pelo::player
