#pragma once
// How a print job places a frame (a track's picture, a movie's box) on a page: centred
// when it fits, scaled to fit, stretched over the page, or left where it is. Pure
// arithmetic on QuickDraw rectangles.

#include <cstdint>
#include <optional>

#include "platform/quickdraw.h"

namespace pelo::platform {

namespace fitting {
constexpr int32_t kCentre = 1;   // centred when it fits the page both ways, else scaled
constexpr int32_t kScale = 2;    // scaled to fit, keeping its proportions, centred
constexpr int32_t kStretch = 3;  // the whole page
// Any other value leaves the frame at its own size and position.
}  // namespace fitting

// Where the frame goes on the page rectangle, with w, h the frame's width and height
// and pw, ph the page's:
//   centre   moves the frame right by (pw - w) / 2 when w <= pw and down by (ph - h) / 2
//            when h <= ph, from where it lies (halves toward zero);
//   scale    gives the frame the page's height and w x ph / h of width when w / pw <=
//            h / ph (compared as 16.16 ratios), else the page's width and h x pw / w of
//            height (truncated), then centres it on the page: its top-left corner at
//            ((pw - width) / 2 + page left, (ph - height) / 2 + page top).
// Scaling has nothing to scale by when the frame or the page is empty (no width or no
// height): the answer is then nothing, and the frame is not drawn at all.
std::optional<Rect> PlaceFrame(const Rect& frame, const Rect& page, int32_t fitting);

}  // namespace pelo::platform
