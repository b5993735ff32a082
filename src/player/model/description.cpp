/*
 * Maps media types to track kinds and back through one table, and writes track paths as text.
 */
#include "player/model/description.h"

namespace pelo::player {

namespace {

struct KindType {
  TrackKind kind;
  host::MediaType type;
};

// Both lookups search these rows, so a media type or kind must not appear twice: the first match
// would hide the second.
constexpr KindType kKindTypes[] = {
    {TrackKind::kSprite, platform::FourCC("sprt")}, {TrackKind::kText, platform::FourCC("text")},
    {TrackKind::kVideo, platform::FourCC("vide")},  {TrackKind::kSound, platform::FourCC("soun")},
    {TrackKind::kMovie, platform::FourCC("moov")},  {TrackKind::kVR, platform::FourCC("qtvr")},
    {TrackKind::kTween, platform::FourCC("twen")},
};

}  // namespace

TrackKind KindOfMediaType(host::MediaType type) {
  for (const KindType& each : kKindTypes)
    if (each.type == type) return each.kind;
  return TrackKind::kOther;
}

host::MediaType MediaTypeOfKind(TrackKind kind) {
  for (const KindType& each : kKindTypes)
    if (each.kind == kind) return each.type;
  return 0;
}

// Movie 7 with tracks 3 and 2 gives 7:3/2; without a movie ID or tracks the text is empty.
std::string FormatPath(const TrackPath& path) {
  std::string text = path.movieID ? std::to_string(*path.movieID) + ":" : "";
  for (size_t k = 0; k < path.tracks.size(); ++k) {
    if (k > 0) text += '/';
    text += std::to_string(path.tracks[k]);
  }
  return text;
}

}  // namespace pelo::player
