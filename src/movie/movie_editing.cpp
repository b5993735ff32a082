#include "movie/movie_editing.h"

#include "component/command.h"
#include "geometry/rectangle.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/fourcc.h"
#include "pelo/platform/matrix.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// Movie times that commands give in 1/600 s, in a movie's own time units: value × scale
// / 600 in 32-bit signed arithmetic, the product wrapping as it did.
host::TimeValue InMovieUnits(int32_t sixHundredths, int32_t timeScale) {
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(int64_t{sixHundredths} * timeScale));
  return product / 600;
}

// The same wrapping arithmetic for a * b / c; 0 when c is 0.
int32_t ScaleTime(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const auto product = static_cast<int32_t>(static_cast<uint32_t>(int64_t{a} * b));
  if (c == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(product));
  return product / c;
}

struct ResolvedTrack {
  host::Movie* movie = nullptr;
  host::Track* track = nullptr;
  host::Media* media = nullptr;
  explicit operator bool() const { return movie && track && media; }
};

ResolvedTrack TrackWithMedia(PeloTarget* target) {
  if (!target) return {};
  TrackRef found = target->ResolveTrackTarget();
  if (!found) return {};
  return {found.movie, found.track, found.track->GetMedia()};
}

// One sample of the source track at the source time, added to the destination's media
// and put into the destination track at its time; the destination segment goes first
// when the sample replaces it.
void CopySample(Command& command, bool replacing) {
  ResolvedTrack source = TrackWithMedia(command.GetObject<PeloTarget>(0));
  ResolvedTrack destination = TrackWithMedia(command.GetObject<PeloTarget>(1));
  if (!source || !destination || source.media->Type() != destination.media->Type()) return;
  std::optional<host::TimeValue> mediaTime =
      source.track->MediaTimeOf(InMovieUnits(command.Integer(2), source.movie->TimeScale()));
  std::optional<host::MediaSample> sample = mediaTime ? source.media->ReadSample(*mediaTime) : std::nullopt;
  if (!sample) return;
  const int32_t scale = destination.movie->TimeScale();
  const host::TimeValue start = InMovieUnits(command.Integer(3), scale);
  const host::TimeValue length = InMovieUnits(command.Integer(4), scale);
  if (!destination.media->BeginEdits()) return;
  const host::TimeValue duration = ScaleTime(length, destination.media->TimeScale(), scale);
  std::optional<host::TimeValue> added = destination.media->AddSample(sample->data, duration, sample->description);
  if (added) {
    if (replacing) destination.track->DeleteSegment(start, length);
    destination.track->InsertMedia(start, *added, duration, platform::kFixedOne);
  }
  destination.media->EndEdits();
}

// A new track of the media type, its size and place given by the Rectangle; 0 when
// there is no Rectangle or the movie cannot make the track.
void NewTrack(Command& command) {
  PeloRectangle* rectangle = command.GetObject<PeloRectangle>(1);
  host::Track* track = nullptr;
  if (rectangle && command.Movie()) {
    const platform::Rect& bounds = rectangle->Bounds();
    platform::MatrixRecord matrix;
    platform::SetIdentityMatrix(matrix);
    platform::TranslateMatrix(matrix, platform::WholeToFixed(bounds.left), platform::WholeToFixed(bounds.top));
    track = command.Movie()->NewTrack(command.Unsigned(0), platform::WholeToFixed(bounds.right - bounds.left),
                                      platform::WholeToFixed(bounds.bottom - bounds.top), matrix);
  }
  command.WriteNumber(2, track ? static_cast<float>(track->ID()) : 0.0f);
}

void ReplaceSample(Command& command) { CopySample(command, true); }
void InsertSample(Command& command) { CopySample(command, false); }

// The track's last unit of time is stretched to last the new duration. A track without
// time has no last unit.
void StretchTrackEnd(Command& command) {
  ResolvedTrack target = TrackWithMedia(command.GetObject<PeloTarget>(0));
  if (!target) return;
  const host::TimeValue end = target.track->Duration();
  if (end < 1) return;
  target.track->ScaleSegment(end - 1, 1, InMovieUnits(command.Integer(1), target.movie->TimeScale()));
}

void DeleteSegment(Command& command) {
  ResolvedTrack target = TrackWithMedia(command.GetObject<PeloTarget>(0));
  if (!target) return;
  const int32_t scale = target.movie->TimeScale();
  target.track->DeleteSegment(InMovieUnits(command.Integer(1), scale), InMovieUnits(command.Integer(2), scale));
}

// The video media's measured rate; its statistics start anew at most once a second. Ticks
// are the host's 1/60 s count, compared by unsigned difference so that the count may wrap;
// the first reset waits for a second after start-up, as the last reset tick starts at 0.
void GetVideoFrameRate(Command& command) {
  ResolvedTrack target = TrackWithMedia(command.GetObject<PeloTarget>(0));
  host::VideoMedia* video = target ? target.media->AsVideo() : nullptr;
  float rate = 0;
  if (video) {
    rate = static_cast<float>(video->MeasuredFrameRate().value_or(0)) * (1.0f / 65536.0f);
    const uint32_t now = command.globals.host->GetClock().Ticks();
    if (now - command.globals.lastStatisticsResetTick > 59) {
      video->ResetStatistics();
      command.globals.lastStatisticsResetTick = now;
    }
  }
  command.WriteNumber(1, rate);
}

// Samples per second of movie time, in 32-bit float arithmetic; 0 for a track without
// time, whose rate would be no number.
void GetTrackFrameRate(Command& command) {
  ResolvedTrack target = TrackWithMedia(command.GetObject<PeloTarget>(0));
  float rate = 0;
  if (target && target.track->Duration() != 0 && target.movie->TimeScale() != 0) {
    const float seconds =
        static_cast<float>(target.track->Duration()) / static_cast<float>(target.movie->TimeScale());
    rate = static_cast<float>(target.media->SampleCount()) / seconds;
  }
  command.WriteNumber(1, rate);
}

const GlobalCommand kRows[] = {
    {FourCC("W00="), "NewTrack", "nnn", "media-type rectangle result", &NewTrack},
    {FourCC("W00>"), "ReplaceSample", "nnnnn", "source-target destination-target source-time destination-time duration", &ReplaceSample},
    {FourCC("W00?"), "InsertSample", "nnnnn", "source-target destination-target source-time destination-time duration", &InsertSample},
    {FourCC("W00@"), "StretchTrackEnd", "nn", "target new-duration", &StretchTrackEnd},
    {FourCC("W00A"), "DeleteSegment", "nnn", "target start duration", &DeleteSegment},
    {FourCC("W00C"), "GetVideoFrameRate", "nn", "target result", &GetVideoFrameRate},
    {FourCC("W00\x92"), "GetTrackFrameRate", "nn", "target result", &GetTrackFrameRate},
};

}  // namespace

constexpr GlobalCommandTable kMovieEditingCommands = kRows;

}  // namespace pelo
