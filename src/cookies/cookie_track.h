#pragma once
// Cookies copied into a movie's text track and back: one application's cookie document
// becomes one text sample of the track, so that the movie carries its cookies with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pelo/host/movie.h"
#include "objects/cookie_store.h"
#include "objects/pelo_object.h"

namespace pelo {

// The sample description every cookie sample is added with: a text description of 66
// bytes, big-endian, in this layout.
//
//   offset size  field                     value
//        0    4  description size          66
//        4    4  data format               'text'
//        8    6  reserved                  0
//       14    2  data reference index      0
//       16    4  display flags             0
//       20    4  text justification        -2
//       24    6  background colour (RGB)   65535, 65535, 65535: white
//       30    8  default text box          top, left, bottom, right: all 0
//       38    4  style: start character    0
//       42    2  style: line height        16
//       44    2  style: ascent             3
//       46    2  style: font number        0
//       48    1  style: face               0
//       49    1  (pad)                     0
//       50    2  style: size               12
//       52    6  style: colour (RGB)       0, 0, 0: black
//       58    7  default font name         length 6, then "geneva"
//       65    1  (pad to an even size)     0
constexpr size_t kCookieSampleDescriptionSize = 66;
std::array<uint8_t, kCookieSampleDescriptionSize> CookieSampleDescription();

// A text sample holds its text behind a 16-bit big-endian byte count; a document longer
// than this cannot be one.
constexpr size_t kMaxCookieSampleText = 32767;

// The bytes of a text sample for the text; nothing when it is too long for one.
std::optional<std::vector<uint8_t>> TextSampleOf(std::string_view text);
// The text of a text sample: the bytes its count names, as far as the sample holds
// them; nothing for a sample too short to hold a count.
std::optional<std::string> TextOfSample(std::span<const uint8_t> sample);

// Replaces the segment [start, start + duration) of the track (movie time units) with
// one new text sample holding the application's cookie document. Nothing happens without
// an application ID, on a track whose media is not text, or when the document is too
// long for one sample: the track keeps what it showed.
void WriteCookiesToTrack(CookieStore& store, const char* applicationID, const TrackRef& track,
                         host::TimeValue start, host::TimeValue duration);

// Reads the text sample the track shows at `time` (1/600 s) as a cookie document; the
// application's container in it replaces the store's, whatever the times say.
void ReadCookiesFromTrack(CookieStore& store, const char* applicationID, const TrackRef& track, int32_t time);

}  // namespace pelo
