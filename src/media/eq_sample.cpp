/*
 * Measures a spectrum and the two channel levels of the sound of a movie's track. The bands come
 * first, from AddBand or storage text; AttachToTrack then hands them to the track's sound and
 * sizes the level buffer. GetBandSample and GetChannelLevels both go through Refresh, which finds
 * the track again by its ID at a new tick and otherwise lets the kept readings stand. A band added
 * after the attachment has no level until the next one, so the order is bands, attach, read.
 */
#include "media/eq_sample.h"

#include <algorithm>

#include "component/command.h"
#include "host/sound.h"
#include "objects/errors.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// Media of this type plays a movie of its own, whose duration Attach notes and Refresh watches.
constexpr uint32_t kMovieMedia = FourCC("moov");

// The errors equalizers report.
constexpr std::string_view kNotAttached = "Not attached";

void AttachToTrack(Command& command, PeloEQSample& equalizer) {
  equalizer.AttachToTrack(command.GetObject<PeloTarget>(1));
}
// Parameter 1 brings the band number in and parameter 2 takes the level out.
void GetBandSample(Command& command, PeloEQSample& equalizer) {
  command.WriteNumber(2, static_cast<float>(equalizer.GetBandSample(command.Integer(1), command.Movie())));
}
void GetChannelLevels(Command& command, PeloEQSample& equalizer) {
  PeloEQSample::ChannelLevels levels = equalizer.GetChannelLevels(command.Movie());
  command.WriteNumber(1, static_cast<float>(levels.left));
  command.WriteNumber(2, static_cast<float>(levels.right));
}

// The codes, names and parameter strings stand a second time in eq_sample_commands.cpp, with null
// handlers; a change here belongs there too.
const ClassCommand<PeloEQSample> kEQSampleCommands[] = {
    {FourCC("W211"), "AddBand", "nn", &Call<&PeloEQSample::AddBand>},
    {FourCC("W212"), "AttachToTrack", "nn", &AttachToTrack},
    {FourCC("W213"), "GetBandSample", "nnn", &GetBandSample},
    {FourCC("W214"), "GetChannelLevels", "nnn", &GetChannelLevels},
};

// A frequency in hertz as the equalizer takes it, in 16.16: saturated from 32768 Hz up.
platform::Fixed FrequencyOf(int32_t hertz) { return platform::WholeToFixed(hertz); }

}  // namespace

constexpr ClassDescription PeloEQSample::kDescription = DescribeClass<PeloEQSample>(
    {'2', PeloEQSample::kTypeCode, 0x11, "EQSample", "Equalizer", "EQUALIZER::", 1}, kEQSampleCommands);

// Class operations.

ObjectRef PeloEQSample::Clone() const {
  // The copy gets the bands and no attachment. When they do not fit the memory budget, the work
  // budget is exhausted and the copy goes back without them.
  ObjectRef held;
  auto* copy = NewCopy<PeloEQSample>(held);
  if (!copy->MemoryFits(bands_.size() * sizeof(int32_t))) {
    WorkBudget::Exhaust();
    return held;
  }
  copy->bands_ = bands_;
  copy->Recharge();
  return held;
}

// Orders by the number of bands first, then by the first band that differs. The differences are
// taken in 64 bits, since two 32-bit frequencies can lie further apart than 32 bits hold.
int32_t PeloEQSample::Compare(const PeloObject* other) const {
  const PeloEQSample* theirs = As<PeloEQSample>(other);
  if (!theirs) return 1;
  if (theirs->bands_.size() != bands_.size())
    return OrderOf(static_cast<int64_t>(bands_.size()) - static_cast<int64_t>(theirs->bands_.size()));
  for (size_t k = 0; k < bands_.size(); ++k)
    if (bands_[k] != theirs->bands_[k]) return OrderOf(int64_t{bands_[k]} - theirs->bands_[k]);
  return 0;
}

int32_t PeloEQSample::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  // Four bytes a band and eight besides: three bands count as 20.
  return static_cast<int32_t>(4 * bands_.size() + 8);
}

std::string PeloEQSample::GetStorageText() const {
  StorageTextWriter text(GetTypeName(), bands_.size() * 20);
  for (int32_t band : bands_) text.Field("freq", band);
  return text.Finish();
}

void PeloEQSample::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloEQSample* source = As<PeloEQSample>(other);
  if (!frame.Require(source)) return;
  // Copying from itself changes no band but still drops the attachment, as a copy from another
  // equalizer does below.
  if (source == this) {
    attachedTrack_ = 0;
    attachedBandCount_ = 0;
    return;
  }
  // Asks the budget just for the growth past the capacity already charged: 10 bands into room for
  // 4 ask for 24 bytes. The check precedes the assignment, so a refusal leaves bands and
  // attachment as they were.
  if (source->bands_.size() > bands_.capacity() &&
      !MemoryFits((source->bands_.size() - bands_.capacity()) * sizeof(int32_t))) {
    frame.Error(kNotEnoughMemory);
    return;
  }
  bands_ = source->bands_;
  attachedTrack_ = 0;
  attachedBandCount_ = 0;
  Recharge();
}

void PeloEQSample::SetFromString(std::string_view text) {
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  bands_.clear();
  Forget();
  // Forget leaves the channel levels alone, so they go back to -1, nothing read, here.
  left_ = right_ = -1;
  refusedBands_ = 0;
  ParseStorageText(text);
  // Bands past the bound or the memory budget are left out, and reported once.
  if (refusedBands_ > 0) frame.Error(kNotEnoughMemory);
}

void PeloEQSample::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() != "freq") return;
  // Content that is no number still adds a band, of 0 Hz, so the bands after it keep their
  // numbers. A refusal is counted here and reported by SetFromString once the whole text is read.
  if (!AppendBand(ReadInt32(tag.Content()).value_or(0))) ++refusedBands_;
}

// Methods.

void PeloEQSample::AddBand(int32_t frequency) {
  MethodFrame frame(*this, "AddBand", MethodFrame::kChanges);
  if (!AppendBand(frequency)) frame.Error(kNotEnoughMemory);
}

void PeloEQSample::AttachToTrack(PeloTarget* target) {
  MethodFrame frame(*this, "AttachToTrack", MethodFrame::kReads);
  TrackRef track = target ? target->ResolveTrackTarget() : TrackRef{};
  if (!track) {
    attachedTrack_ = 0;
    attachedBandCount_ = 0;
    return;
  }
  Attach(*track.track);
}

int32_t PeloEQSample::GetBandSample(int32_t band, host::Movie* movie) {
  MethodFrame frame(*this, "GetBandSample", MethodFrame::kReads);
  // The band is checked against the bands held now, not those attached, and from 1 up. This also
  // keeps the subtraction in the index below from wrapping around.
  if (attachedTrack_ == 0 || band < 1 || static_cast<size_t>(band) > bands_.size()) {
    frame.Error(kNotAttached);
    return 0;
  }
  if (host::Media* media = Refresh(lastBandTick_, movie)) {
    host::Sound* sound = media->GetSound();
    // The host leaves bytes beyond its accepted bands untouched: if it took 3 of 5 bands, the last
    // two keep the 0 that Attach gave them.
    if (sound) sound->ReadEqualizerBandLevels(bandLevels_);
  }
  // With 3 bands attached and a fourth added since, band 4 passes the first check and answers 0
  // here. The test has to follow Refresh, which may attach again and so take the fourth band in.
  if (static_cast<size_t>(band) > attachedBandCount_) return 0;
  return bandLevels_[static_cast<size_t>(band) - 1];
}

PeloEQSample::ChannelLevels PeloEQSample::GetChannelLevels(host::Movie* movie) {
  MethodFrame frame(*this, "GetChannelLevels", MethodFrame::kReads);
  if (attachedTrack_ == 0) {
    frame.Error(kNotAttached);
    // Unattached, the levels last read still go out beside the error, -1 each if there were none.
    return {left_, right_};
  }
  if (host::Media* media = Refresh(lastChannelTick_, movie)) {
    host::Sound* sound = media->GetSound();
    std::optional<host::LevelMeter> meter =
        sound && sound->LevelMeteringEnabled() ? sound->LevelMeterInfo() : std::nullopt;
    if (meter) {
      left_ = meter->left;
      right_ = meter->right;
    }
  }
  return {left_, right_};
}

// The internal operations.

bool PeloEQSample::AppendBand(int32_t frequency) {
  if (bands_.size() == kMaxBands) return false;
  // Room grows by doubling, from 4 up to kMaxBands, and is charged before it is reserved: a fifth
  // band on a capacity of 4 makes it 8 and asks for 16 bytes more.
  if (bands_.size() == bands_.capacity()) {
    const size_t grown = std::min(kMaxBands, std::max<size_t>(4, 2 * bands_.size()));
    if (!MemoryFits((grown - bands_.capacity()) * sizeof(int32_t))) return false;
    bands_.reserve(grown);
  }
  bands_.push_back(frequency);
  Recharge();
  return true;
}

// What the equalizer measures is what the bands are at each attachment: the level
// buffer is made anew for them every time.
void PeloEQSample::Attach(host::Track& track) {
  // The ID is kept instead of the track itself, so a track that has gone is simply not found at
  // the next Refresh.
  attachedTrack_ = track.ID();
  attachedBandCount_ = bands_.size();
  bandLevels_.assign(attachedBandCount_, 0);
  Recharge();
  // Without bands the track is noted as attached, but its sound is left alone, metering included.
  if (bands_.empty()) return;
  std::vector<platform::Fixed> frequencies(bands_.size());
  std::transform(bands_.begin(), bands_.end(), frequencies.begin(), FrequencyOf);
  host::Media* media = track.GetMedia();
  if (!media) return;
  if (media->Type() == kMovieMedia && media->AsMovie())
    movieDuration_ = media->AsMovie()->CurrentMovieDuration().value_or(movieDuration_);
  host::Sound* sound = media->GetSound();
  if (!sound) return;
  sound->SetEqualizerBands(frequencies);
  sound->EqualizerBands();  // what it accepted: the levels read back cover those
  sound->SetLevelMeteringEnabled(true);
}

void PeloEQSample::Forget() {
  attachedTrack_ = 0;
  attachedBandCount_ = 0;
  bandLevels_.clear();
  lastBandTick_.reset();
  lastChannelTick_.reset();
  movieDuration_ = 0;
}

// Each reader passes its own lastTick, so a band reading does not use up the channels' reading of
// that tick. At tick 900 the first GetBandSample gets the media, a second one gets null and
// answers from bandLevels_.
host::Media* PeloEQSample::Refresh(std::optional<uint32_t>& lastTick, host::Movie* movie) {
  const uint32_t now = Context() && Context()->host ? Context()->host->GetClock().Ticks() : 0;
  // An empty lastTick equals no tick, not even 0, so the first reading goes through.
  if (lastTick == now) return nullptr;
  // Noted before the track is looked up: a failed lookup is not tried again within the tick.
  lastTick = now;
  // A track gone from the movie leaves the last readings as they were.
  host::Track* track = movie ? movie->TrackByID(attachedTrack_) : nullptr;
  host::Media* media = host::MediaOf(track);
  if (!media) return nullptr;
  if (media->Type() == kMovieMedia && media->AsMovie()) {
    std::optional<host::TimeValue> duration = media->AsMovie()->CurrentMovieDuration();
    // A duration that cannot be read does not count as a change. Attaching again zeroes the
    // levels, and the caller then reads them anew from the media returned.
    if (duration && *duration != movieDuration_) Attach(*track);
  }
  return media;
}

// Charges capacities, not sizes, since that is the memory held. Whatever can grow either vector
// has to end here; clearing them keeps the capacity and needs no new charge.
void PeloEQSample::Recharge() { ChargeHeldMemory(bands_.capacity() * sizeof(int32_t) + bandLevels_.capacity()); }

}  // namespace pelo
