#pragma once
// A track's edit list: the segments of movie time the track is made of, one after the
// other from time 0. Each shows its media from a media time on at a rate, or nothing at
// all (an empty segment, media time -1). Track times and durations count in the movie's
// time units; media times in the media's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pelo/host/movie.h"

namespace pelo::player {

struct EditSegment {
  int64_t duration = 0;             // movie time units, at least 1
  host::TimeValue mediaTime = -1;   // where it starts in the media; -1: empty
  host::Fixed rate = 0x10000;       // media time per movie time, 16.16
  bool operator==(const EditSegment&) const = default;
};

// The two time scales that relate track time and media time.
struct TimeScales {
  int32_t movie = 600;
  int32_t media = 600;
};

class EditList {
 public:
  // A track passes neither bound: an edit that would is refused whole.
  static constexpr size_t kMaxSegments = 10000;
  static constexpr int64_t kLongestTrack = 0x7FFFFFFF;

  const std::vector<EditSegment>& Segments() const { return segments_; }
  int64_t Duration() const { return duration_; }

  // The media time shown at a track time; nothing outside the track or in an empty
  // segment.
  std::optional<host::TimeValue> MediaTimeOf(int64_t trackTime, TimeScales scales) const;

  // Each returns false, changing nothing, for what it cannot do.
  bool Append(const EditSegment& segment);
  // Takes [start, start + duration) out of the track; what lies past the end is ignored.
  bool Delete(int64_t start, int64_t duration, TimeScales scales);
  // Puts the segment in at the track time, which may lie past the end (an empty segment
  // then fills the gap).
  bool Insert(int64_t start, const EditSegment& segment, TimeScales scales);
  // Makes [start, start + duration) last newDuration, its media played faster or slower.
  bool Scale(int64_t start, int64_t duration, int64_t newDuration, TimeScales scales);

 private:
  std::vector<EditSegment> segments_;
  int64_t duration_ = 0;

  // Where a segment begins at that track time, splitting the one that spans it; the
  // index of that segment (the count at the end).
  size_t SplitAt(int64_t trackTime, TimeScales scales);
  // How many segments splitting at these times would add.
  size_t SplitsNeeded(std::initializer_list<int64_t> trackTimes) const;
  void Recount();
};

// The movie time that a media duration lasts at a rate: media × movie scale / (media
// scale × rate), rounded, and at least 1; nothing for a rate that is not positive.
std::optional<int64_t> MovieDurationOfMedia(int64_t mediaDuration, host::Fixed rate, TimeScales scales);
// The media time that a movie duration covers at a rate, truncated.
int64_t MediaDurationOfMovie(int64_t movieDuration, host::Fixed rate, TimeScales scales);

}  // namespace pelo::player
