/*
 * Chooses the rectangle a frame takes on a page, keeping no state between calls. PlaceFrame picks
 * the rule: a frame to be centred that is too big either way goes to ScaleToFit instead. Sums run
 * in 64 bits and are pinned to coordinates only as the Rect is built, in the order top, left,
 * bottom, right.
 */
#include "platform/fitting.h"

#include "platform/fixed_point.h"

namespace pelo::platform {

namespace {

int64_t Width(const Rect& rect) { return int64_t{rect.right} - rect.left; }
int64_t Height(const Rect& rect) { return int64_t{rect.bottom} - rect.top; }

// Every product and quotient in 64 bits: a 16-bit extent times another stays far inside.
std::optional<Rect> ScaleToFit(const Rect& frame, const Rect& page) {
  const int64_t w = Width(frame), h = Height(frame), pw = Width(page), ph = Height(page);
  if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0) return std::nullopt;
  const Fixed widthRatio = FixedRatio(static_cast<int32_t>(w), static_cast<int32_t>(pw));
  const Fixed heightRatio = FixedRatio(static_cast<int32_t>(h), static_cast<int32_t>(ph));
  int64_t newWidth = pw, newHeight = ph;
  // The larger ratio marks the side that fills the page. A 400 x 200 frame on a 600 x 600 page
  // gives about 0.67 and 0.33, so the height becomes 200 * 600 / 400 = 300, with 150 left above.
  if (widthRatio <= heightRatio) {
    newWidth = w * ph / h;
  } else {
    newHeight = h * pw / w;
  }
  const int64_t left = (pw - newWidth) / 2 + page.left;
  const int64_t top = (ph - newHeight) / 2 + page.top;
  return Rect{PinToCoordinate(top), PinToCoordinate(left), PinToCoordinate(top + newHeight),
              PinToCoordinate(left + newWidth)};
}

Rect Centre(Rect frame, const Rect& page) {
  const int64_t w = Width(frame), h = Height(frame), pw = Width(page), ph = Height(page);
  const int64_t dh = w <= pw ? (pw - w) / 2 : 0;
  const int64_t dv = h <= ph ? (ph - h) / 2 : 0;
  return Rect{PinToCoordinate(frame.top + dv), PinToCoordinate(frame.left + dh), PinToCoordinate(frame.bottom + dv),
              PinToCoordinate(frame.right + dh)};
}

}  // namespace

std::optional<Rect> PlaceFrame(const Rect& frame, const Rect& page, int32_t fitting) {
  switch (fitting) {
    case fitting::kCentre:
      // An empty frame that fits both ways is shifted like any other; only ScaleToFit returns
      // nullopt.
      if (Width(frame) <= Width(page) && Height(frame) <= Height(page)) return Centre(frame, page);
      return ScaleToFit(frame, page);
    case fitting::kScale:
      return ScaleToFit(frame, page);
    case fitting::kStretch:
      return page;
    default:
      return frame;
  }
}

}  // namespace pelo::platform
