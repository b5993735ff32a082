#pragma once
// The player's renderer: what a movie shows at a time, drawn with cairo into a picture of
// pixels, as a person would see it. Tracks are drawn in layer order (higher layers first,
// so that lower ones show in front; in their movie's order within a layer), each through
// its matrix and, for a window, its movie's. Sprite tracks show their visible sprites in
// layer order the same way, each its image (a flat colour or a PNG picture scaled to the
// image's size) with its registration point at the sprite's origin, through the sprite's
// matrix and clipped to the track's dimensions; video tracks show their dimensions in
// their colour; text tracks a white box of their dimensions with the text they show at
// that time in black; movie tracks the movie they play (at its own time), clipped to
// their dimensions. Other tracks draw nothing.
//
// Graphics modes: blend (32) mixes each channel with what lies below, weighted by the op
// colour (65535 is all the image); transparent (36) leaves out the pixels of the op
// colour; every other mode copies (a PNG's own transparency still shows). Matrices are
// taken as affine: their perspective column is left out.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/movie.h"
#include "platform/quickdraw.h"

namespace pelo::player {

class PlayerMovie;
class PlayerTrack;

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

struct Pixel {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Pixel&) const = default;
};

// What a picture shows.
struct Scene {
  PlayerMovie* movie = nullptr;
  int64_t time = 0;  // in the movie's time units
  // A window shows its movie through the movie's matrix; a printed frame does not.
  bool throughMovieMatrix = true;
  // Only these tracks of the movie, when given.
  std::optional<std::vector<host::TrackID>> tracks;
};

class FrameRenderer {
 public:
  // A picture spans at most this many pixels either way and in all; the PNG pictures
  // that images show hold at most kMaxImagePixels together.
  static constexpr int32_t kMaxPictureSide = 8192;
  static constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;
  static constexpr int64_t kMaxImagePixels = int64_t{1} << 25;

  FrameRenderer() = default;
  FrameRenderer(const FrameRenderer&) = delete;
  FrameRenderer& operator=(const FrameRenderer&) = delete;

  // Reads the PNG file once, for the images that show it; the problem when it cannot.
  std::optional<std::string> LoadPNG(const std::string& path);

  // The scene's `area` (in the coordinates its tracks land in) as a picture of the area's
  // size, white where nothing draws; null for an empty area or one past the bounds.
  Surface Render(const Scene& scene, const platform::Rect& area);

  // One pixel of a picture that Render made.
  static Pixel PixelOf(cairo_surface_t* picture, int32_t x, int32_t y);
  static bool WithinBounds(int64_t width, int64_t height);

 private:
  std::map<std::string, Surface> pictures_;  // PNG files by path
  int64_t picturePixels_ = 0;

  void DrawMovie(cairo_t* cairo, PlayerMovie& movie, int64_t time, bool throughMovieMatrix,
                 const std::optional<std::vector<host::TrackID>>& only, int depth);
  void DrawTrack(cairo_t* cairo, PlayerTrack& track, int64_t time, int depth);
  void DrawSprites(cairo_t* cairo, PlayerTrack& track);
  cairo_surface_t* PictureOf(const std::string& path) const;
};

}  // namespace pelo::player
