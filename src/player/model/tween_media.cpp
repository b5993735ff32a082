/*
 * Keeps a tween track's samples in one vector ordered by start time and serves them to readers.
 * Tween atoms can arrive in any time order and gather in the sample that starts at their time,
 * while an edit appends ready-made bytes after the last sample. A read finds the sample that
 * covers the time, builds its atoms into bytes on first use and keeps the result.
 */
#include "player/model/tween_media.h"

#include <algorithm>

#include "platform/tween.h"
#include "player/model/edit_list.h"

namespace pelo::player {

TweenTrackMedia::TweenTrackMedia(MediaClock clock)
    : PlayerMedia(platform::FourCC("twen"), clock, std::nullopt) {}

bool TweenTrackMedia::AddTween(int32_t at, int32_t duration, int32_t id, uint32_t type,
                               std::span<const uint8_t> data) {
  // The first sample that starts at or after `at` is both the one to extend, if it starts exactly
  // there, and the place where an insertion keeps the order.
  auto place = std::lower_bound(samples_.begin(), samples_.end(), int64_t{at},
                                [](const Sample& sample, int64_t start) { return sample.start < start; });
  if (place == samples_.end() || place->start != at) {
    if (samples_.size() == model_limits::kMaxSamplesPerMedia) return false;
    place = samples_.insert(place, Sample{at, std::max(1, duration), {}, std::nullopt});
  }
  if (platform::AddTweenAtom(place->atoms, platform::AtomTreeBuilder::kRoot, id, type, data) ==
      platform::AtomTreeBuilder::kNoNode)
    return false;
  // Bytes built by an earlier read lack the new atom, so the next read has to build them again.
  place->bytes.reset();
  return true;
}

int64_t TweenTrackMedia::EndOf(size_t index) const {
  // With samples at 0 lasting 100 and at 60, the first ends at 60.
  const int64_t end = samples_[index].start + samples_[index].duration;
  return index + 1 < samples_.size() ? std::min(end, samples_[index + 1].start) : end;
}

int64_t TweenTrackMedia::End() const { return samples_.empty() ? 0 : EndOf(samples_.size() - 1); }

std::optional<host::MediaSample> TweenTrackMedia::ReadSample(host::TimeValue mediaTime) const {
  auto after = std::upper_bound(samples_.begin(), samples_.end(), int64_t{mediaTime},
                                [](int64_t time, const Sample& sample) { return time < sample.start; });
  if (after == samples_.begin()) return std::nullopt;
  const size_t index = static_cast<size_t>(after - samples_.begin()) - 1;
  const Sample& sample = samples_[index];
  const int64_t end = EndOf(index);
  // The time lies in a gap or past the last sample.
  if (mediaTime >= end) return std::nullopt;
  if (!sample.bytes) sample.bytes = sample.atoms.Build().Bytes();
  return host::MediaSample{*sample.bytes, static_cast<host::TimeValue>(sample.start),
                           static_cast<host::TimeValue>(end - sample.start), SampleDescription(Type())};
}

std::optional<host::TimeValue> TweenTrackMedia::SampleTime(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  return static_cast<host::TimeValue>(samples_[static_cast<size_t>(sampleNumber) - 1].start);
}

std::optional<host::TimeValue> TweenTrackMedia::AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                                         std::span<const uint8_t> /*description*/) {
  const int64_t start = End();
  std::optional<host::TimeValue> added;
  // Only this branch raises `bytes_`, and not past the limit, so the subtraction cannot wrap below
  // zero.
  if (Editing() && !Refuses(refusal::kSamples) && duration > 0 && samples_.size() < model_limits::kMaxSamplesPerMedia &&
      data.size() <= model_limits::kMaxSampleBytesPerMedia - bytes_ && start + duration <= EditList::kLongestTrack) {
    samples_.push_back(Sample{start, duration, {}, std::vector<uint8_t>(data.begin(), data.end())});
    bytes_ += data.size();
    added = static_cast<host::TimeValue>(start);
  }
  Record(AddSampleCall(data.size(), duration), added.has_value());
  return added;
}

}  // namespace pelo::player
