/*
 * Keeps the movie a script describes and answers for it through the host interfaces. A movie owns
 * its tracks, a track owns at most one media, and a media holds either action variables or text
 * samples. Each media reads its time scale through a clock that refers back to the movie, so the
 * movie must outlive its tracks and stay at the same address. Variable writes and reads go through
 * a hash table by ID, while text lookups go from a media time to the sample covering it.
 */
#include "player/movie.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "platform/fourcc.h"
#include "player/conversions.h"

namespace pelo::player {

namespace {

constexpr host::MediaType kSpriteMediaType = platform::FourCC("sprt");
constexpr host::MediaType kTextMediaType = platform::FourCC("text");
constexpr size_t kMaxTrackName = 255;  // what the 'name' user data item holds

}  // namespace

int32_t MediaClock::TimeScale() const { return timeScale_.value_or(movie_.TimeScale()); }

host::MediaType SpriteTrackMedia::Type() const { return kSpriteMediaType; }

int32_t SpriteTrackMedia::TimeScale() const { return clock_.TimeScale(); }

// Fibonacci hashing: variable IDs are often small and consecutive, and the top bits of
// their product with 2^64 / phi spread such runs evenly over the table.
size_t ActionVariables::Home(int32_t variableID) const {
  // The ID goes through uint32_t so that a negative one is not sign-extended: -1 multiplies as
  // 4294967295. The shift keeps as many top bits as a slot index has, so 4 slots shift by 62 and
  // give 0 to 3. While the table is empty shift_ is 64, which is not a valid shift of a 64-bit
  // value, so callers test for an empty table first.
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
  return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(variableID)) * kGoldenRatio) >> shift_);
}

// Where the variable is, or the free slot where it would go.
size_t ActionVariables::SlotOf(int32_t variableID) const {
  size_t mask = slots_.size() - 1;
  size_t slot = Home(variableID);
  while (slots_[slot].used && slots_[slot].id != variableID) slot = (slot + 1) & mask;  // never full
  return slot;
}

const VariableValue* ActionVariables::Find(int32_t variableID) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(variableID)];
  return slot.used ? &slot.value : nullptr;
}

VariableValue& ActionVariables::FindOrAdd(int32_t variableID) {
  if (slots_.empty()) Grow();
  size_t slot = SlotOf(variableID);
  if (slots_[slot].used) return slots_[slot].value;
  // Staying at most half full guarantees the free slot that ends the probe in SlotOf. With 4
  // slots, the third variable gives 6 > 4 and doubles the table to 8. Entries move then, so the
  // slot found before is looked up again.
  if ((count_ + 1) * 2 > slots_.size()) {
    Grow();
    slot = SlotOf(variableID);
  }
  slots_[slot].used = true;
  slots_[slot].id = variableID;
  ++count_;
  return slots_[slot].value;
}

// Rehashes into a new table, so pointers from Find and references from FindOrAdd do not survive
// it.
void ActionVariables::Grow() {
  constexpr size_t kFirstSize = 4;  // most sprites have few variables
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(old.empty() ? kFirstSize : old.size() * 2);
  // Set before the loop below, because SlotOf places each old entry with it: 8 slots give 64 - 3 =
  // 61.
  shift_ = 64 - std::countr_zero(slots_.size());
  for (Slot& moved : old) {
    if (moved.used) slots_[SlotOf(moved.id)] = std::move(moved);
  }
}

void SpriteTrackMedia::SetActionVariable(int32_t variableID, float value) {
  variables_.FindOrAdd(variableID) = value;
  ++writes_;
}

void SpriteTrackMedia::SetActionVariableToString(int32_t variableID, std::string_view text) {
  VariableValue& variable = variables_.FindOrAdd(variableID);
  if (auto* held = std::get_if<std::string>(&variable)) {
    held->assign(text);  // keeps what the string has allocated
  } else {
    variable = std::string(text);
  }
  ++writes_;
}

std::optional<float> SpriteTrackMedia::GetActionVariable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<float>(value)) return *number;
  return NarrowToFloat(LeadingNumber(std::get<std::string>(*value)));
}

std::optional<VariableValue> SpriteTrackMedia::Variable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  return *value;
}

TextTrackMedia::TextTrackMedia(MediaClock clock, std::string text) : clock_(clock) {
  // Beyond both ends of the media time range, so that every time falls inside.
  samples_.push_back({int64_t{std::numeric_limits<int32_t>::min()},
                      int64_t{std::numeric_limits<int32_t>::max()} + 1, std::move(text)});
}

host::MediaType TextTrackMedia::Type() const { return kTextMediaType; }

int32_t TextTrackMedia::TimeScale() const { return clock_.TimeScale(); }

std::optional<size_t> TextTrackMedia::SampleAt(int32_t mediaTime) const {
  auto after = std::upper_bound(samples_.begin(), samples_.end(), int64_t{mediaTime},
                                [](int64_t time, const Sample& sample) { return time < sample.start; });
  // The sample before `after` is the last one starting at or before the time. With samples 0 to
  // 100 and 200 to 300, time 100 lands on the first but equals its exclusive end, so nothing is
  // found; time 200 gives index 1.
  if (after == samples_.begin() || mediaTime >= (after - 1)->end) return std::nullopt;
  return static_cast<size_t>(after - samples_.begin()) - 1;
}

std::optional<std::string> TextTrackMedia::TextAt(int32_t mediaTime) const {
  if (std::optional<size_t> sample = SampleAt(mediaTime)) return samples_[*sample].text;
  return std::nullopt;
}

bool TextTrackMedia::ReplaceTextAt(int32_t mediaTime, std::string_view text) {
  std::optional<size_t> sample = SampleAt(mediaTime);
  if (!sample) return false;
  samples_[*sample].text = text;
  ++replacements_;
  return true;
}

int32_t TextTrackMedia::SampleCount() const { return static_cast<int32_t>(samples_.size()); }

std::optional<std::string> TextTrackMedia::SampleText(int32_t sampleNumber) const {
  if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
  return samples_[sampleNumber - 1].text;
}

void TextTrackMedia::AddSample(int32_t at, int32_t duration, std::string text) {
  if (hasDefaultSample_) {
    samples_.clear();
    hasDefaultSample_ = false;
  }
  // The sum is taken in 64 bits, as a start near the int32_t maximum plus a duration would
  // overflow. SampleAt searches by start, so samples must be appended in time order.
  samples_.push_back({at, int64_t{at} + duration, std::move(text)});
}

std::string PlayerTrack::Name() const { return name_.substr(0, kMaxTrackName); }

// Null both for a track without media and for one whose media is of another kind.
SpriteTrackMedia* PlayerTrack::Sprite() { return dynamic_cast<SpriteTrackMedia*>(media_.get()); }

TextTrackMedia* PlayerTrack::Text() { return dynamic_cast<TextTrackMedia*>(media_.get()); }

void PlayerMovie::Describe(const MovieStatement& description) {
  name_ = description.name;
  timeScale_ = description.timeScale;
  duration_ = description.duration;
  time_ = description.time;
}

PlayerTrack& PlayerMovie::AddTrack(const TrackStatement& description) {
  std::unique_ptr<host::Media> media;
  // The clock refers to the movie instead of copying its time scale, so a later Describe also
  // reaches media that have no scale of their own.
  MediaClock clock(*this, description.mediaTimeScale);
  switch (description.kind) {
    case TrackKind::kText:
      media = std::make_unique<TextTrackMedia>(clock, description.text);
      break;
    case TrackKind::kSprite:
      media = std::make_unique<SpriteTrackMedia>(clock);
      break;
    case TrackKind::kNone:
      break;
  }
  // Every track has its own allocation, so the returned reference stays valid when the vector
  // grows.
  tracks_.push_back(std::make_unique<PlayerTrack>(description.id, description.name, std::move(media)));
  return *tracks_.back();
}

PlayerTrack* PlayerMovie::FindTrack(host::TrackID id) {
  for (const auto& track : tracks_) {
    if (track->ID() == id) return track.get();
  }
  return nullptr;
}

host::Track* PlayerMovie::TrackAt(int32_t index) {
  if (index < 1 || index > TrackCount()) return nullptr;
  return tracks_[index - 1].get();
}

}  // namespace pelo::player
