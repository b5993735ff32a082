#pragma once
// The properties that `show` prints and `expect` checks: of a movie, a track, a sprite and
// a sprite image, each a key whose value is printed as numbers (decimal), texts (quoted),
// or words, with commas between the items of a list. A 16.16 or 2.30 number is printed
// in the fewest decimals that read back as the same value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "player/model/description.h"
#include "player/model/movie.h"

namespace pelo::player {

// "movie", "track", "sprite", "image", "vr"
std::string_view PropertyOwnerWord(PropertyOwner owner);
bool IsPropertyKey(PropertyOwner owner, std::string_view key);
// The keys, for messages and help: "name, id, ...".
std::string_view PropertyKeyList(PropertyOwner owner);

// The value printed for a key; nothing for a key the owner does not have (a frame rate
// of a track that is no video, say), which prints as none.
std::optional<std::string> MovieProperty(PlayerMovie& movie, std::string_view key);
std::optional<std::string> TrackProperty(PlayerTrack& track, std::string_view key);
std::optional<std::string> SpriteProperty(SpriteTrackMedia& sprites, int32_t spriteID, std::string_view key);
std::optional<std::string> ImageProperty(SpriteTrackMedia& sprites, int32_t imageIndex, std::string_view key);

// A fixed-point number of that many fraction bits in the fewest decimals that read back
// as it: 0x18000 with 16 bits is "1.5".
std::string FormatFixedPoint(int64_t value, int fractionBits);
// The nine elements A,B,U,C,D,V,X,Y,W as the matrix means them.
std::string FormatMatrix(const platform::MatrixRecord& matrix);
// L,T,R,B
std::string FormatRect(const platform::Rect& rect);
// The colour of a graphics mode: R,G,B.
std::string FormatColor(const host::GraphicsMode& mode);
// A media type or other code as it is written in scripts: 'sprt'; as a decimal number
// when one of its four bytes is not printable or is a single quote.
std::string FormatFourCharCode(uint32_t code);
// The same in single quotes, or nothing when it prints as a number.
std::optional<std::string> QuotedFourCharCode(uint32_t code);

}  // namespace pelo::player
