/*
 * Keeps a track's time line as segments laid end to end, each playing a stretch of media at a
 * 16.16 rate or, with a negative media time, nothing. Delete, Insert and Scale check the limits
 * first, then cut with SplitAt at the edges of their range so that they work on whole segments,
 * and end with Recount, which brings the stored total back in line. MediaTimeOf walks the same
 * segments. The scale conversions multiply in 128 bits, where 64 could overflow.
 */
#include "player/model/edit_list.h"

#include <algorithm>
#include <initializer_list>

namespace pelo::player {

namespace {

using Wide = __int128;

constexpr Wide kFixedOne = 0x10000;

int64_t ClampToInt64(Wide value) {
  constexpr Wide kMost = INT64_MAX;
  return static_cast<int64_t>(std::clamp(value, -kMost, kMost));
}

}  // namespace

// Rounds to the nearest unit, but never below 1. At double rate, 1000 media units of scale 1000 in
// a movie of scale 600 give 300.
std::optional<int64_t> MovieDurationOfMedia(int64_t mediaDuration, host::Fixed rate, TimeScales scales) {
  if (rate <= 0 || scales.media <= 0 || scales.movie <= 0) return std::nullopt;
  Wide numerator = Wide{mediaDuration} * scales.movie * kFixedOne;
  Wide denominator = Wide{scales.media} * rate;
  Wide rounded = (numerator + denominator / 2) / denominator;
  return std::max<int64_t>(1, ClampToInt64(rounded));
}

// The fraction is cut off, so a time inside a segment is not pushed on to the next media unit.
int64_t MediaDurationOfMovie(int64_t movieDuration, host::Fixed rate, TimeScales scales) {
  if (scales.movie <= 0) return 0;
  return ClampToInt64(Wide{movieDuration} * rate * scales.media / (kFixedOne * scales.movie));
}

std::optional<host::TimeValue> EditList::MediaTimeOf(int64_t trackTime, TimeScales scales) const {
  if (trackTime < 0 || trackTime >= duration_) return std::nullopt;
  int64_t start = 0;
  for (const EditSegment& segment : segments_) {
    if (trackTime < start + segment.duration) {
      // A negative media time marks an empty stretch: the track runs on without media.
      if (segment.mediaTime < 0) return std::nullopt;
      int64_t media = segment.mediaTime + MediaDurationOfMovie(trackTime - start, segment.rate, scales);
      if (media > INT32_MAX) return std::nullopt;
      return static_cast<host::TimeValue>(media);
    }
    start += segment.duration;
  }
  return std::nullopt;
}

bool EditList::Append(const EditSegment& segment) {
  if (segment.duration <= 0 || segments_.size() == kMaxSegments || segment.duration > kLongestTrack - duration_)
    return false;
  segments_.push_back(segment);
  duration_ += segment.duration;
  return true;
}

size_t EditList::SplitsNeeded(std::initializer_list<int64_t> trackTimes) const {
  size_t needed = 0;
  for (int64_t time : trackTimes) {
    if (time <= 0 || time >= duration_) continue;
    int64_t start = 0;
    for (const EditSegment& segment : segments_) {
      if (time == start) break;
      if (time < start + segment.duration) {
        // Each cut adds one segment; a time on a boundary needs none.
        ++needed;
        break;
      }
      start += segment.duration;
    }
  }
  return needed;
}

// Gives the index of the segment that starts at the track time, cutting one in two when the time
// falls inside it; 0 at or before the start, the segment count at or past the end.
size_t EditList::SplitAt(int64_t trackTime, TimeScales scales) {
  if (trackTime <= 0) return 0;
  int64_t start = 0;
  for (size_t k = 0; k < segments_.size(); ++k) {
    EditSegment& segment = segments_[k];
    if (trackTime == start) return k;
    if (trackTime < start + segment.duration) {
      EditSegment after = segment;
      int64_t offset = trackTime - start;
      after.duration = segment.duration - offset;
      if (segment.mediaTime >= 0) {
        after.mediaTime = static_cast<host::TimeValue>(
            std::min<int64_t>(INT32_MAX, segment.mediaTime + MediaDurationOfMovie(offset, segment.rate, scales)));
      }
      segment.duration = offset;
      // The insert may move the segments, so the reference must not be used after it.
      segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(k) + 1, after);
      return k + 1;
    }
    start += segment.duration;
  }
  return segments_.size();
}

void EditList::Recount() {
  duration_ = 0;
  for (const EditSegment& segment : segments_) duration_ += segment.duration;
}

bool EditList::Delete(int64_t start, int64_t duration, TimeScales scales) {
  if (start < 0 || duration < 0 || start >= duration_) return false;
  if (duration == 0) return true;
  int64_t end = std::min(duration_, start + duration);
  // Checked before the first cut, so that a refusal leaves the list unchanged.
  if (segments_.size() + SplitsNeeded({start, end}) > kMaxSegments) return false;
  // The start is cut first: cutting it later could shift the index of the end.
  size_t first = SplitAt(start, scales);
  size_t last = SplitAt(end, scales);
  segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(first),
                  segments_.begin() + static_cast<std::ptrdiff_t>(last));
  Recount();
  return true;
}

bool EditList::Insert(int64_t start, const EditSegment& segment, TimeScales scales) {
  if (start < 0 || segment.duration <= 0) return false;
  int64_t gap = std::max<int64_t>(0, start - duration_);
  if (gap > kLongestTrack - duration_ || segment.duration > kLongestTrack - duration_ - gap) return false;
  size_t added = 1 + (gap > 0 ? 1 : 0) + SplitsNeeded({start});
  if (segments_.size() + added > kMaxSegments) return false;
  // A start past the end is reached through an empty segment: in a track of 100, an insert at 150
  // first adds 50 empty units.
  if (gap > 0) segments_.push_back({gap, -1, 0x10000});
  size_t at = gap > 0 ? segments_.size() : SplitAt(start, scales);
  segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(at), segment);
  Recount();
  return true;
}

bool EditList::Scale(int64_t start, int64_t duration, int64_t newDuration, TimeScales scales) {
  if (start < 0 || duration <= 0 || newDuration <= 0 || duration > duration_ - start) return false;
  if (newDuration - duration > kLongestTrack - duration_) return false;
  if (segments_.size() + SplitsNeeded({start, start + duration}) > kMaxSegments) return false;
  size_t first = SplitAt(start, scales);
  size_t last = SplitAt(start + duration, scales);
  // Each piece ends where its old end falls on the new scale, so that the pieces add up
  // to the new duration exactly.
  int64_t oldEnd = 0;
  int64_t newEnd = 0;
  std::vector<EditSegment> scaled;
  for (size_t k = first; k < last; ++k) {
    EditSegment piece = segments_[k];
    oldEnd += piece.duration;
    // Two pieces of 5 squeezed from 10 to 5 end at 3 and 5, so they last 3 and 2.
    int64_t end = ClampToInt64((Wide{oldEnd} * newDuration + duration / 2) / duration);
    int64_t length = end - newEnd;
    newEnd = end;
    if (length <= 0) continue;  // squeezed to nothing
    if (piece.mediaTime >= 0) {
      // The rate changes inversely to the length, so the piece covers the same media: 5 units at
      // 1.0 squeezed into 3 play at about 1.67.
      Wide rate = (Wide{piece.rate} * piece.duration + length / 2) / length;
      piece.rate = static_cast<host::Fixed>(std::clamp<Wide>(rate, 1, INT32_MAX));
    }
    piece.duration = length;
    scaled.push_back(piece);
  }
  segments_.erase(segments_.begin() + static_cast<std::ptrdiff_t>(first),
                  segments_.begin() + static_cast<std::ptrdiff_t>(last));
  segments_.insert(segments_.begin() + static_cast<std::ptrdiff_t>(first), scaled.begin(), scaled.end());
  Recount();
  return true;
}

}  // namespace pelo::player
