#pragma once
// PeloEQSample (type name "Equalizer"): the band frequencies a movie wants a spectrum of,
// attached to a sound track or to a movie track (whose movie's sound answers), and the
// levels of those bands and of the two channels, read at most once per tick each. A
// movie track whose movie comes to last another time plays another movie: the equalizer
// attaches to it again.
//
// The readings of a tick are kept: a second reading within the tick answers the same,
// and a reading that finds its track gone from the movie answers what was read last.
// Tick 0 is a tick like any other; before its first reading a reader has read nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/movie.h"
#include "objects/pelo_object.h"

namespace pelo {

class PeloTarget;

class PeloEQSample final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Weqs");
  // The most bands an equalizer keeps: a band past it is refused.
  static constexpr size_t kMaxBands = 1024;

  explicit PeloEQSample(ObjectContext* context) : PeloObject(context) {}

  // Methods, each traced under its own name.
  void AddBand(int32_t frequency);
  void AttachToTrack(PeloTarget* target);
  // Level 0 to 255 of a band from 1, read in `movie` (the movie that asks).
  int32_t GetBandSample(int32_t band, host::Movie* movie);
  struct ChannelLevels {
    int32_t left;
    int32_t right;
  };
  ChannelLevels GetChannelLevels(host::Movie* movie);

  const std::vector<int32_t>& Bands() const { return bands_; }

 private:
  std::vector<int32_t> bands_;  // Hz, in the order added
  host::TrackID attachedTrack_ = 0;  // 0: not attached
  size_t attachedBandCount_ = 0;
  std::vector<uint8_t> bandLevels_;  // one per attached band
  std::optional<uint32_t> lastBandTick_;
  std::optional<uint32_t> lastChannelTick_;
  host::TimeValue movieDuration_ = 0;  // of a movie track's movie, at the last attachment
  int32_t left_ = -1;
  int32_t right_ = -1;
  size_t refusedBands_ = 0;  // by the storage text being read

  void Attach(host::Track& track);
  void Forget();
  // Finds the attached track in `movie` at a tick not read yet, attaching again when its
  // movie changed; its media, or null when the cached readings stand.
  host::Media* Refresh(std::optional<uint32_t>& lastTick, host::Movie* movie);
  bool AppendBand(int32_t frequency);
  void Recharge();
};

}  // namespace pelo
