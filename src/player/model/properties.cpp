/*
 * Turns one named property of a movie, track, sprite or sprite image into the text printed for it.
 * Key tables say which keys an owner has, for checking and for messages; separate chains of
 * comparisons fetch the value and pass it to shared formatters for numbers, fixed-point values,
 * matrices, rectangles and codes. An empty optional stands both for an unknown key and for a value
 * the owner does not have, so a caller that must tell them apart asks IsPropertyKey first. Tables
 * and chains are not linked: a new key needs an entry in both.
 */
#include "player/model/properties.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "player/model/conversions.h"
#include "player/model/vr_world.h"

namespace pelo::player {

namespace {

// A key listed here without a branch in MovieProperty would pass IsPropertyKey and then yield no
// value; a branch without an entry would be rejected by the check.
constexpr std::string_view kMovieKeys[] = {"name",   "id",     "timescale", "duration", "time",
                                           "tracks", "matrix", "box",       "window",   "load-state"};
// The keys balance, eq-bands, metering, levels and band-levels are answered by SoundProperty,
// which TrackProperty falls through to; the rest have their branch in TrackProperty.
constexpr std::string_view kTrackKeys[] = {"id",       "index", "kind",      "name",    "text",     "width",
                                           "height",   "at",    "matrix",    "duration", "timescale", "samples",
                                           "usage",    "printable", "mode",  "color",   "frame-rate", "depth",
                                           "resets",   "sprites", "images", "volume", "balance", "layer",
                                           "eq-bands", "metering", "levels", "band-levels"};
constexpr std::string_view kSpriteKeys[] = {"id", "index", "name", "image", "at", "matrix", "visible", "layer",
                                            "mode", "color"};
constexpr std::string_view kImageKeys[] = {"index", "width", "height", "name", "registration"};

// The spans view constant arrays of static lifetime, so they may be kept. A VR owner has an empty
// table: IsPropertyKey is false for whatever key it is asked about.
std::span<const std::string_view> KeysOf(PropertyOwner owner) {
  switch (owner) {
    case PropertyOwner::kMovie: return kMovieKeys;
    case PropertyOwner::kTrack: return kTrackKeys;
    case PropertyOwner::kSprite: return kSpriteKeys;
    case PropertyOwner::kImage: return kImageKeys;
    case PropertyOwner::kVR: return {};
  }
  return {};
}

std::string JoinKeys(PropertyOwner owner) {
  std::string list;
  for (std::string_view key : KeysOf(owner)) {
    if (!list.empty()) list += ", ";
    list += key;
  }
  return list;
}

std::string Fixed16(int64_t value) { return FormatFixedPoint(value, 16); }

// The translation of a matrix, X,Y.
std::string FormatTranslation(const platform::MatrixRecord& matrix) {
  // The third row holds the translation, and its first two elements are 16.16 like the rest of
  // those columns.
  return Fixed16(matrix.matrix[2][0]) + "," + Fixed16(matrix.matrix[2][1]);
}

std::string Number(int64_t value) { return std::to_string(value); }

// Items joined by commas; none for no items.
template <class Items, class Format>
std::string ListOf(const Items& items, Format format) {
  if (items.empty()) return "none";
  std::string text;
  for (const auto& item : items) {
    // Testing the text instead of a counter works because the formats passed in print numbers,
    // which are not empty.
    if (!text.empty()) text += ',';
    text += format(item);
  }
  return text;
}

// The sound a track's media answers with: its own, or for a movie track its movie's.
SoundTrackMedia* SoundOf(PlayerTrack& track) {
  host::Media* media = track.GetMedia();
  // The cast of a null pointer is null, so a media without sound and a sound of another class end
  // the same way.
  return media ? dynamic_cast<SoundTrackMedia*>(media->GetSound()) : nullptr;
}

std::optional<std::string> SoundProperty(PlayerTrack& track, std::string_view key) {
  SoundTrackMedia* sound = SoundOf(track);
  if (!sound) return std::nullopt;
  if (key == "balance") return Number(*sound->Balance());
  if (key == "eq-bands") return ListOf(sound->EqualizerBands(), [](host::Fixed band) { return Fixed16(band); });
  if (key == "metering") return Number(sound->LevelMeteringEnabled() ? 1 : 0);
  if (key == "levels") {
    // Read once, so that left and right belong to the same reading.
    host::LevelMeter now = sound->ChannelsNow();
    return Number(now.left) + "," + Number(now.right);
  }
  if (key == "band-levels") return ListOf(sound->BandLevelsNow(), [](uint8_t level) { return Number(level); });
  return std::nullopt;
}

}  // namespace

std::string_view PropertyOwnerWord(PropertyOwner owner) {
  switch (owner) {
    case PropertyOwner::kMovie: return "movie";
    case PropertyOwner::kTrack: return "track";
    case PropertyOwner::kSprite: return "sprite";
    case PropertyOwner::kImage: return "image";
    case PropertyOwner::kVR: return "vr";
  }
  return "";
}

bool IsPropertyKey(PropertyOwner owner, std::string_view key) {
  std::span<const std::string_view> keys = KeysOf(owner);
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string_view PropertyKeyList(PropertyOwner owner) {
  // The owner's numeric value is the index, so these entries must stay in the order of the
  // enumerators. The strings are built on the first call and live until the program ends, which
  // keeps the returned views valid.
  static const std::string kLists[] = {JoinKeys(PropertyOwner::kMovie), JoinKeys(PropertyOwner::kTrack),
                                       JoinKeys(PropertyOwner::kSprite), JoinKeys(PropertyOwner::kImage),
                                       "see pelo-play --help"};
  return kLists[static_cast<size_t>(owner)];
}

// Tries more and more decimals until the text reads back as the same fixed-point number. With 16
// bits, the value 1 is 0.0000152587890625: four decimals give 0.0000, which reads back as 0, and
// five give 0.00002, which is 1.31 units and rounds to 1, so "0.00002" is the result.
std::string FormatFixedPoint(int64_t value, int fractionBits) {
  const double scale = std::ldexp(1.0, fractionBits);
  const double exact = static_cast<double>(value) / scale;  // exact: at most 32 significant bits
  char text[64];
  // 16 fraction bits need at most 16 decimals, 30 at most 30; the fewest that round back win.
  for (int decimals = 0; decimals <= fractionBits; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, exact);
    // When no shorter text matches, the last pass leaves fractionBits decimals, which write such a
    // fraction exactly.
    if (std::llround(std::strtod(text, nullptr) * scale) == value) break;
  }
  return text;
}

std::string FormatMatrix(const platform::MatrixRecord& matrix) {
  std::string text;
  for (size_t row = 0; row < 3; ++row) {
    for (size_t column = 0; column < 3; ++column) {
      if (!text.empty()) text += ',';
      // The third column is 2.30 and the others are 16.16. There 0x40000000 prints as 1; with 16
      // fraction bits it would come out as 16384.
      text += FormatFixedPoint(matrix.matrix[row][column], column == 2 ? 30 : 16);
    }
  }
  return text;
}

std::string FormatColor(const host::GraphicsMode& mode) {
  // The channels print as they are held, not reduced to eight bits.
  return std::to_string(mode.red) + "," + std::to_string(mode.green) + "," + std::to_string(mode.blue);
}

std::string FormatRect(const platform::Rect& rect) {
  return Number(rect.left) + "," + Number(rect.top) + "," + Number(rect.right) + "," + Number(rect.bottom);
}

std::optional<std::string> QuotedFourCharCode(uint32_t code) {
  std::string text = "'";
  // From the highest byte down, so 0x73707274 reads 'sprt'.
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>(code >> shift);
    // A byte above 0x7F is refused whether char is signed (it is then below 0x20) or unsigned
    // (above 0x7E). A single quote is refused because it would end the quoted code early.
    if (c < 0x20 || c > 0x7E || c == '\'') return std::nullopt;
    text += c;
  }
  return text + "'";
}

std::string FormatFourCharCode(uint32_t code) {
  if (std::optional<std::string> quoted = QuotedFourCharCode(code)) return *quoted;
  return std::to_string(code);
}

std::optional<std::string> MovieProperty(PlayerMovie& movie, std::string_view key) {
  if (key == "name") return QuoteText(movie.Name());
  // Wrapping the string in an optional gives both arms of the conditional a common type; a bare
  // string beside std::nullopt would not compile.
  if (key == "id") return movie.ID() ? std::optional(Number(*movie.ID())) : std::nullopt;
  if (key == "timescale") return Number(movie.TimeScale());
  if (key == "duration") return Number(movie.Duration());
  if (key == "time") return Number(movie.CurrentTime());
  if (key == "tracks") return Number(movie.TrackCount());
  if (key == "load-state") return Number(movie.LoadState());
  if (key == "matrix") return FormatMatrix(movie.Matrix());
  if (key == "box") {
    std::optional<platform::Rect> box = movie.NaturalBox();
    return box ? std::optional(FormatRect(*box)) : std::nullopt;
  }
  if (key == "window") {
    std::optional<platform::Rect> window = movie.WindowBounds();
    return window ? std::optional(FormatRect(*window)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> TrackProperty(PlayerTrack& track, std::string_view key) {
  host::Media* media = track.GetMedia();
  if (key == "id") return Number(track.ID());
  if (key == "index") return Number(track.Movie().IndexOf(track));
  // A track without media has the word none as its value here, not an empty optional. The type is
  // spelled out because deduction from the literal would make an optional of a char pointer.
  if (key == "kind") return media ? std::optional(FormatFourCharCode(media->Type())) : std::optional<std::string>("none");
  if (key == "name") return QuoteText(track.Name());
  if (key == "text") {
    // An empty text is still a value and prints as a quoted empty text; only a track without text
    // media yields nothing.
    std::optional<std::string> text = track.TextShownNow();
    if (!text) return std::nullopt;
    return QuoteText(*text);
  }
  if (key == "width" || key == "height") {
    std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track.Dimensions();
    if (!dimensions) return std::nullopt;  // refused
    return Fixed16(key == "width" ? dimensions->first : dimensions->second);
  }
  // Matrix, Volume and Layer are dereferenced untested because PlayerTrack returns its own members
  // for them. A derived class that overrides one must fill it too; Dimensions, by contrast, can be
  // refused.
  if (key == "at") return FormatTranslation(*track.Matrix());
  if (key == "matrix") return FormatMatrix(*track.Matrix());
  if (key == "duration") return Number(track.Duration());
  // The duration above comes from the track's edit list, while time scale and sample count belong
  // to the media and are absent without one.
  if (key == "timescale") return media ? std::optional(Number(media->TimeScale())) : std::nullopt;
  if (key == "samples") return media ? std::optional(Number(media->SampleCount())) : std::nullopt;
  if (key == "usage") return Number(track.Usage());
  if (key == "printable") {
    std::optional<uint8_t> first = track.FirstUserDataByte(platform::FourCC("Prnt"));
    return first ? std::optional(Number(*first)) : std::nullopt;
  }
  if (key == "mode" || key == "color") {
    std::optional<host::GraphicsMode> mode = media ? media->GetGraphicsMode() : std::nullopt;
    if (!mode) return std::nullopt;
    return key == "mode" ? Number(mode->mode) : FormatColor(*mode);
  }
  // Null for a track that is no video, so the three video keys below test it before use.
  VideoTrackMedia* video = track.Video();
  if (key == "frame-rate") {
    std::optional<host::Fixed> rate = video ? video->MeasuredFrameRate() : std::nullopt;
    return rate ? std::optional(Fixed16(*rate)) : std::nullopt;
  }
  if (key == "depth") {
    std::optional<int16_t> depth = video ? video->Depth() : std::nullopt;
    return depth ? std::optional(Number(*depth)) : std::nullopt;
  }
  if (key == "resets") return video ? std::optional(Number(video->ResetCount())) : std::nullopt;
  SpriteTrackMedia* sprites = track.Sprite();
  if (key == "sprites") return sprites ? std::optional(Number(*sprites->SpriteCount())) : std::nullopt;
  if (key == "images") return sprites ? std::optional(Number(*sprites->ImageCount())) : std::nullopt;
  if (key == "volume") return Number(*track.Volume());
  if (key == "layer") return Number(*track.Layer());
  // Whatever key is still unmatched goes to the sound, which returns nothing for a key it does not
  // know.
  return SoundProperty(track, key);
}

std::optional<std::string> SpriteProperty(SpriteTrackMedia& sprites, int32_t spriteID, std::string_view key) {
  // Sprites are looked up by ID, images further below by index. An ID that is not found yields
  // nothing, even for the key id.
  const SpriteTrackMedia::Sprite* sprite = sprites.FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  if (key == "id") return Number(sprite->id);
  if (key == "index") return Number(sprites.SpriteIndexOfID(spriteID));
  if (key == "name") return QuoteText(sprite->name);
  if (key == "image") return Number(sprite->image);
  if (key == "at") return FormatTranslation(sprite->matrix);
  if (key == "matrix") return FormatMatrix(sprite->matrix);
  if (key == "visible") return Number(sprite->visible ? 1 : 0);
  if (key == "layer") return Number(sprite->layer);
  if (key == "mode") return Number(sprite->mode.mode);
  if (key == "color") return FormatColor(sprite->mode);
  return std::nullopt;
}

std::optional<std::string> ImageProperty(SpriteTrackMedia& sprites, int32_t imageIndex, std::string_view key) {
  const SpriteImage* image = sprites.FindImage(imageIndex);
  if (!image) return std::nullopt;
  // Gives back the argument, but only after FindImage has shown that such an image exists.
  if (key == "index") return Number(imageIndex);
  if (key == "width") return Number(image->width);
  if (key == "height") return Number(image->height);
  if (key == "name") return QuoteText(image->name);
  // The registration point is fixed-point, unlike the width and height, which are whole numbers.
  if (key == "registration") return Fixed16(image->registration.x) + "," + Fixed16(image->registration.y);
  return std::nullopt;
}

}  // namespace pelo::player
