/*
 * Carries one application's cookies in a movie's text track, as a single text sample. Writing asks
 * the store for the cookie document, packs it behind a 16-bit big-endian byte count, adds it to
 * the track's media with a fixed sample description, and puts it in place of the given segment.
 * Reading maps a time to the media, unpacks the sample found there and hands its text to the
 * store. Each step that yields nothing ends the command quietly.
 */
#include "cookies/cookie_track.h"

#include <algorithm>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;
using platform::StoreBigEndian16;
using platform::StoreBigEndian32;

constexpr uint32_t kTextMedia = FourCC("text");
constexpr size_t kCountSize = 2;

// Movies compute times in 32 bits and see them wrap; this keeps that arithmetic without
// its undefined overflow.
int32_t WrappingProduct(int32_t a, int32_t b) {
  // Unsigned multiplication wraps modulo 2^32: 600 * 7158279 is 4294967400, which comes back as
  // 104.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

void StoreColour(uint8_t* bytes, uint16_t red, uint16_t green, uint16_t blue) {
  StoreBigEndian16(bytes, red);
  StoreBigEndian16(bytes + 2, green);
  StoreBigEndian16(bytes + 4, blue);
}

}  // namespace

std::array<uint8_t, kCookieSampleDescriptionSize> CookieSampleDescription() {
  std::array<uint8_t, kCookieSampleDescriptionSize> description{};
  uint8_t* bytes = description.data();
  // The description opens with its own size; bytes not set below stay zero from the initializer.
  StoreBigEndian32(bytes + 0, kCookieSampleDescriptionSize);
  StoreBigEndian32(bytes + 4, kTextMedia);
  StoreBigEndian32(bytes + 20, static_cast<uint32_t>(-2));  // text justification
  StoreColour(bytes + 24, 0xFFFF, 0xFFFF, 0xFFFF);          // background
  StoreBigEndian16(bytes + 42, 16);                         // line height
  StoreBigEndian16(bytes + 44, 3);                          // ascent
  StoreBigEndian16(bytes + 50, 12);                         // size
  constexpr std::string_view kFontName = "geneva";
  // The font name is a length byte followed by its letters, with no terminator: 6 at offset 58,
  // then offsets 59 to 64.
  bytes[58] = static_cast<uint8_t>(kFontName.size());
  std::copy(kFontName.begin(), kFontName.end(), bytes + 59);
  return description;
}

std::optional<std::vector<uint8_t>> TextSampleOf(std::string_view text) {
  if (text.size() > kMaxCookieSampleText) return std::nullopt;
  std::vector<uint8_t> sample(kCountSize + text.size());
  StoreBigEndian16(sample.data(), static_cast<uint16_t>(text.size()));
  std::copy(text.begin(), text.end(), sample.begin() + kCountSize);
  return sample;
}

std::optional<std::string> TextOfSample(std::span<const uint8_t> sample) {
  if (sample.size() < kCountSize) return std::nullopt;
  // The stored count is held to the bytes present: a 10-byte sample that claims 20 yields 8. Bytes
  // past the count are ignored.
  const size_t count = std::min<size_t>(platform::LoadBigEndian16(sample.data()), sample.size() - kCountSize);
  const auto text = sample.subspan(kCountSize, count);
  return std::string(text.begin(), text.end());
}

// A document too long for one sample is not cut to fit: a cut document reads back as no
// cookies at all, so the track keeps what it had instead.
void WriteCookiesToTrack(CookieStore& store, const char* applicationID, const TrackRef& track,
                         host::TimeValue start, host::TimeValue duration) {
  if (!applicationID || !track) return;
  host::Media* media = track.track->GetMedia();
  if (!media || media->Type() != kTextMedia) return;
  const int32_t movieTimeScale = track.movie->TimeScale();
  const int32_t mediaTimeScale = media->TimeScale();
  if (movieTimeScale <= 0 || mediaTimeScale <= 0) return;
  std::optional<std::vector<uint8_t>> sample = TextSampleOf(store.WriteCookieDocument(applicationID));
  if (!sample) return;
  // Converts from movie to media units, multiplying first to keep the fraction: 300 at movie scale
  // 600 and media scale 1000 gives 500.
  const host::TimeValue mediaDuration = WrappingProduct(mediaTimeScale, duration) / movieTimeScale;
  const std::array<uint8_t, kCookieSampleDescriptionSize> description = CookieSampleDescription();
  if (!media->BeginEdits()) return;
  // The old segment is deleted only once the new sample is in the media, so a failed add leaves
  // the track's segment standing. EndEdits runs either way.
  if (std::optional<host::TimeValue> sampleTime = media->AddSample(*sample, mediaDuration, description)) {
    track.track->DeleteSegment(start, duration);
    track.track->InsertMedia(start, *sampleTime, mediaDuration, platform::kFixedOne);
  }
  media->EndEdits();
}

void ReadCookiesFromTrack(CookieStore& store, const char* applicationID, const TrackRef& track, int32_t time) {
  if (!applicationID || !track) return;
  host::Media* media = track.track->GetMedia();
  if (!media) return;
  // Here time is rescaled from 600 units to the movie's scale, whereas the writer takes start and
  // duration in movie units already.
  const host::TimeValue movieTime = WrappingProduct(track.movie->TimeScale(), time) / 600;
  std::optional<host::TimeValue> mediaTime = track.track->MediaTimeOf(movieTime);
  if (!mediaTime) return;
  std::optional<host::MediaSample> sample = media->ReadSample(*mediaTime);
  if (!sample) return;
  if (std::optional<std::string> document = TextOfSample(sample->data))
    store.ReadCookieDocument(*document, applicationID);
}

}  // namespace pelo
