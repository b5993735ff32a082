/*
 * Draws a movie at a given time into a cairo image surface, from which single pixels can be read
 * back. PNG files are loaded beforehand into a map by path; a sprite image whose file is not in it
 * is drawn as a rectangle of its colour. Rendering starts from a white picture and goes down from
 * movie to tracks to sprites, with each level sorted by layer, and a movie track starts the same
 * descent for the movie it plays. Matrices and clips pile up in the cairo context, so each level
 * saves and restores it. Blend and transparent modes are drawn into a group first and then mixed
 * into the picture by hand.
 */
#include "player/model/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <utility>

#include "platform/big_endian.h"
#include "platform/fixed_point.h"
#include "player/model/movie.h"

namespace pelo::player {

namespace {

// The two modes that Compose mixes; DrawWithMode paints directly for any other value.
constexpr int32_t kBlendMode = 32;
constexpr int32_t kTransparentMode = 36;
// One in 16.16, so 0x8000 divided by it is 0.5.
constexpr double kFixedUnit = 65536.0;
// The greatest channel value, not 65536, so that 65535 becomes exactly 1.0, cairo's full
// intensity.
constexpr double kColorUnit = 65535.0;
constexpr double kTextSize = 12;
constexpr double kTextLineHeight = 14;
constexpr double kTextMargin = 2;
constexpr const char* kTextFace = "DejaVu Sans Mono";
constexpr std::array<uint8_t, 8> kPNGSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A QuickTime matrix as cairo's: x' = a x + c y + tx, y' = b x + d y + ty. Nothing for a
// matrix that cannot be inverted, which would leave cairo unable to draw at all.
std::optional<cairo_matrix_t> AffineOf(const platform::MatrixRecord& record) {
  const auto& m = record.matrix;
  cairo_matrix_t matrix;
  // Only the first two columns are used; the third, which would carry perspective, has no place in
  // an affine matrix.
  cairo_matrix_init(&matrix, m[0][0] / kFixedUnit, m[0][1] / kFixedUnit, m[1][0] / kFixedUnit, m[1][1] / kFixedUnit,
                    m[2][0] / kFixedUnit, m[2][1] / kFixedUnit);
  // Inverting overwrites its argument, so the test runs on a copy.
  cairo_matrix_t inverse = matrix;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return matrix;
}

// Follows the current transformation with the matrix; false when it cannot be drawn
// through.
bool Transform(cairo_t* cairo, const platform::MatrixRecord& record) {
  std::optional<cairo_matrix_t> matrix = AffineOf(record);
  if (!matrix) return false;
  // Cairo applies the newest matrix to the coordinates first, so callers go from the outside in:
  // movie, then track, then sprite.
  cairo_transform(cairo, &*matrix);
  return true;
}

void SetColor(cairo_t* cairo, const OpColor& color) {
  cairo_set_source_rgb(cairo, color.red / kColorUnit, color.green / kColorUnit, color.blue / kColorUnit);
}

void FillRectangle(cairo_t* cairo, double left, double top, double width, double height) {
  cairo_rectangle(cairo, left, top, width, height);
  cairo_fill(cairo);
}

// What a text shows in a face that reads UTF-8: printable ASCII, and '?' for every other
// byte, so that no text can put the context in error.
std::string PrintableText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return shown;
}

// The eight bits a channel of an op colour draws as.
uint8_t ChannelOf(uint16_t channel) { return static_cast<uint8_t>(channel >> 8); }

// Mixes the group just drawn into what lies below it, pixel by pixel: blend weighs each
// channel by the op colour, transparent leaves out the op colour's pixels.
void Compose(cairo_surface_t* target, cairo_pattern_t* group, const host::GraphicsMode& mode) {
  cairo_surface_t* drawn = nullptr;
  // The surface stays the pattern's own and must not be destroyed here. Direct pixel access needs
  // image surfaces on both sides; with others nothing is mixed.
  if (cairo_pattern_get_surface(group, &drawn) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(drawn) != CAIRO_SURFACE_TYPE_IMAGE || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
    return;
  // Cairo must finish pending drawing before the pixels are touched directly.
  cairo_surface_flush(drawn);
  cairo_surface_flush(target);
  double drawnX = 0, drawnY = 0, targetX = 0, targetY = 0;
  cairo_surface_get_device_offset(drawn, &drawnX, &drawnY);
  cairo_surface_get_device_offset(target, &targetX, &targetY);
  // The group may cover only the clipped part of the target, and its device offset tells where.
  // With a group offset of -10 and a target offset of 0, dx is 10: column 0 of the group lies over
  // column 10 of the target.
  const int dx = static_cast<int>(std::lround(targetX - drawnX));
  const int dy = static_cast<int>(std::lround(targetY - drawnY));
  const int width = cairo_image_surface_get_width(drawn), height = cairo_image_surface_get_height(drawn);
  const int targetWidth = cairo_image_surface_get_width(target), targetHeight = cairo_image_surface_get_height(target);
  const int drawnStride = cairo_image_surface_get_stride(drawn), targetStride = cairo_image_surface_get_stride(target);
  unsigned char* drawnData = cairo_image_surface_get_data(drawn);
  unsigned char* targetData = cairo_image_surface_get_data(target);
  if (!drawnData || !targetData) return;
  const std::array<double, 3> weight{mode.red / kColorUnit, mode.green / kColorUnit, mode.blue / kColorUnit};
  // Cut to eight bits, since that is what the pixels compared with it hold.
  const std::array<uint8_t, 3> key{ChannelOf(mode.red), ChannelOf(mode.green), ChannelOf(mode.blue)};
  for (int y = 0; y < height; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= targetHeight) continue;
    const auto* source = reinterpret_cast<const uint32_t*>(drawnData + static_cast<size_t>(y) * drawnStride);
    auto* destination = reinterpret_cast<uint32_t*>(targetData + static_cast<size_t>(ty) * targetStride);
    for (int x = 0; x < width; ++x) {
      const int tx = x + dx;
      if (tx < 0 || tx >= targetWidth) continue;
      const uint32_t pixel = source[x];
      const uint32_t alpha = pixel >> 24;
      // Nothing was painted here, so the pixel below stays. This also keeps zero out of the
      // division by alpha in the transparent mode.
      if (alpha == 0) continue;
      // Premultiplied channels, red first.
      const std::array<uint32_t, 3> drawnChannels{(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
      const uint32_t below = destination[tx];
      std::array<uint32_t, 3> result{(below >> 16) & 0xFF, (below >> 8) & 0xFF, below & 0xFF};
      if (mode.mode == kTransparentMode) {
        bool isKey = true;
        // Undoes the premultiplication before comparing: a channel of 128 at alpha 128 counts as
        // 255. A pixel is left out only if all three channels match.
        for (size_t k = 0; k < 3; ++k) isKey = isKey && drawnChannels[k] * 255 / alpha == key[k];
        if (isKey) continue;
        // The usual "over" for premultiplied colour; at alpha 255 nothing of the pixel below
        // remains.
        for (size_t k = 0; k < 3; ++k) result[k] = drawnChannels[k] + result[k] * (255 - alpha) / 255;
      } else {
        for (size_t k = 0; k < 3; ++k) {
          // A weight of 1 gives plain "over" and a weight of 0 leaves the pixel below. An opaque
          // 200 over 100 with weight 0.5 gives 100 + 0.5 * (200 - 100) = 150.
          const double mixed = result[k] + weight[k] * (double(drawnChannels[k]) - alpha / 255.0 * result[k]);
          // The clamp keeps a channel from spilling into its neighbour when the three are packed.
          result[k] = static_cast<uint32_t>(std::clamp(std::lround(mixed), 0L, 255L));
        }
      }
      destination[tx] = (below & 0xFF000000u) | (result[0] << 16) | (result[1] << 8) | result[2];
    }
  }
  // Tells cairo that the pixels changed behind its back.
  cairo_surface_mark_dirty(target);
}

// Paints what `paint` draws with the graphics mode.
template <class Paint>
void DrawWithMode(cairo_t* cairo, const host::GraphicsMode& mode, Paint paint) {
  if (mode.mode != kBlendMode && mode.mode != kTransparentMode) {
    paint();
    return;
  }
  // The group needs alpha so that Compose can tell pixels that were not painted from those painted
  // black.
  cairo_push_group_with_content(cairo, CAIRO_CONTENT_COLOR_ALPHA);
  paint();
  cairo_pattern_t* group = cairo_pop_group(cairo);
  // The group must be popped first: only then is the group target the surface below it, not the
  // group itself. The pattern is destroyed after mixing because it owns the pixels being read.
  Compose(cairo_get_group_target(cairo), group, mode);
  cairo_pattern_destroy(group);
}

std::optional<std::pair<double, double>> DimensionsOf(const PlayerTrack& track) {
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track.Dimensions();
  if (!dimensions) return std::nullopt;
  return std::pair{dimensions->first / kFixedUnit, dimensions->second / kFixedUnit};
}

void ClipTo(cairo_t* cairo, const std::pair<double, double>& dimensions) {
  // Clips only narrow, and this one lasts until the caller restores the context.
  cairo_rectangle(cairo, 0, 0, dimensions.first, dimensions.second);
  cairo_clip(cairo);
}

void PaintText(cairo_t* cairo, double width, double height, std::string_view text) {
  cairo_set_source_rgb(cairo, 1, 1, 1);
  FillRectangle(cairo, 0, 0, width, height);
  // The fill used up the path, so the rectangle is built again for the clip.
  cairo_rectangle(cairo, 0, 0, width, height);
  cairo_clip(cairo);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_select_font_face(cairo, kTextFace, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cairo, kTextSize);
  double baseline = kTextSize;
  // Lines end at carriage returns and line feeds; none is drawn below the box.
  size_t position = 0;
  // For "ab\ncd" the first line ends at 2 and is drawn at baseline 12, the second starts at 3 and
  // is drawn at 26; the position then becomes 6, past the size of 5, and the loop stops. In a box
  // 20 high the second line, whose top is at 14, is still drawn but cut by the clip.
  while (position <= text.size() && baseline - kTextSize < height) {
    size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = PrintableText(text.substr(position, end - position));
    // An empty line draws nothing but still moves the baseline down.
    if (!line.empty()) {
      cairo_move_to(cairo, kTextMargin, baseline);
      cairo_show_text(cairo, line.c_str());
    }
    position = end + 1;
    baseline += kTextLineHeight;
  }
}

}  // namespace

bool FrameRenderer::WithinBounds(int64_t width, int64_t height) {
  // The sides are tested before the product, so the multiplication works on bounded values.
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// Returns nothing on success and a message on failure. A path already loaded succeeds at once and
// is not counted again.
std::optional<std::string> FrameRenderer::LoadPNG(const std::string& path) {
  if (pictures_.count(path)) return std::nullopt;
  // The size is read from the header first, so that no file can make the reader take
  // more than the bounds allow.
  std::ifstream file(path, std::ios::binary);
  // Eight bytes of signature, then the length and type of the first chunk, four bytes each, put
  // the width at 16 and the height at 20.
  std::array<uint8_t, 24> header{};
  if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return "cannot read the PNG file \"" + path + "\"";
  if (!std::equal(kPNGSignature.begin(), kPNGSignature.end(), header.begin()))
    return "\"" + path + "\" is no PNG file";
  const int64_t width = platform::LoadBigEndian32(header.data() + 16);
  const int64_t height = platform::LoadBigEndian32(header.data() + 20);
  if (!WithinBounds(width, height))
    return "the PNG file \"" + path + "\" is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than " + std::to_string(kMaxPictureSide) + " a side or 2^24 in all";
  if (picturePixels_ + width * height > kMaxImagePixels)
    return "the PNG files of the images would hold more than 2^25 pixels with \"" + path + "\"";
  Surface picture(cairo_image_surface_create_from_png(path.c_str()));
  // Cairo reports failure through a surface in an error state, not through a null pointer, so the
  // status has to be asked.
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
    return "cannot read the PNG file \"" + path + "\": " + cairo_status_to_string(cairo_surface_status(picture.get()));
  // Counted only once the picture has been read, so a failed file leaves both the total and the
  // map as they were.
  picturePixels_ += width * height;
  pictures_.emplace(path, std::move(picture));
  return std::nullopt;
}

// The surface still belongs to the renderer; null means that the path was not loaded.
cairo_surface_t* FrameRenderer::PictureOf(const std::string& path) const {
  auto found = pictures_.find(path);
  return found == pictures_.end() ? nullptr : found->second.get();
}

Surface FrameRenderer::Render(const Scene& scene, const platform::Rect& area) {
  const int64_t width = int64_t{area.right} - area.left, height = int64_t{area.bottom} - area.top;
  // A null picture is the answer for a scene without a movie and for an area that is empty,
  // reversed or too large.
  if (!scene.movie || !WithinBounds(width, height)) return nullptr;
  Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height)));
  if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_t* cairo = cairo_create(picture.get());
  cairo_set_source_rgb(cairo, 1, 1, 1);
  cairo_paint(cairo);
  // Edges of fills and clips then cover a pixel wholly or not at all and make no mixed colours;
  // cairo sets the smoothing of text separately.
  cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
  // Puts the top left of the area at pixel 0,0: with an area that starts at 10,20, the point 10,20
  // lands there.
  cairo_translate(cairo, -area.left, -area.top);
  DrawMovie(cairo, *scene.movie, scene.time, scene.throughMovieMatrix, scene.tracks, 0);
  cairo_destroy(cairo);
  cairo_surface_flush(picture.get());
  return picture;
}

// The caller keeps x and y inside the picture, as they are not checked here. The stride counts
// bytes, so the row is found before the cast to 32-bit pixels.
Pixel FrameRenderer::PixelOf(cairo_surface_t* picture, int32_t x, int32_t y) {
  cairo_surface_flush(picture);
  const unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
}

void FrameRenderer::DrawMovie(cairo_t* cairo, PlayerMovie& movie, int64_t time, bool throughMovieMatrix,
                              const std::optional<std::vector<host::TrackID>>& only, int depth) {
  // The root movie has depth 0 and each movie track adds one, which bounds the recursion.
  if (depth > static_cast<int>(script_limits::kMaxPathTracks)) return;
  struct Placed {
    int16_t layer;
    PlayerTrack* track;
  };
  std::vector<Placed> tracks;
  const int32_t count = movie.TrackCount();
  for (int32_t index = 1; index <= count; ++index) {
    // The cast holds because a PlayerMovie stores its tracks as PlayerTrack.
    auto* track = static_cast<PlayerTrack*>(movie.TrackAt(index));
    // Without a list all tracks are drawn; with an empty list, none.
    if (only && std::find(only->begin(), only->end(), track->ID()) == only->end()) continue;
    tracks.push_back({track->Layer().value_or(0), track});
  }
  // The highest layer is painted first and the lowest ends up on top: layers 0, -1, 5 are painted
  // as 5, 0, -1. The stable sort keeps track order within a layer, so the later track covers the
  // earlier.
  std::stable_sort(tracks.begin(), tracks.end(), [](const Placed& a, const Placed& b) { return a.layer > b.layer; });
  for (const Placed& placed : tracks) {
    cairo_save(cairo);
    // A movie or track matrix that cannot be inverted skips the track, and the restore below still
    // runs.
    if ((!throughMovieMatrix || Transform(cairo, movie.Matrix())) && Transform(cairo, *placed.track->Matrix()))
      DrawTrack(cairo, *placed.track, time, depth);
    cairo_restore(cairo);
  }
}

void FrameRenderer::DrawTrack(cairo_t* cairo, PlayerTrack& track, int64_t time, int depth) {
  std::optional<std::pair<double, double>> dimensions = DimensionsOf(track);
  host::Media* media = track.GetMedia();
  if (!media) return;
  const host::GraphicsMode mode = media->GetGraphicsMode().value_or(kDefaultGraphicsMode);
  switch (track.Kind()) {
    case TrackKind::kSprite:
      // Missing or zero dimensions leave the sprites unclipped; clipping to an empty box would
      // hide them all.
      if (dimensions && dimensions->first > 0 && dimensions->second > 0) ClipTo(cairo, *dimensions);
      DrawSprites(cairo, track);
      break;
    case TrackKind::kVideo:
      if (!dimensions) break;
      DrawWithMode(cairo, mode, [&] {
        // A video has no frames here: its box is filled with the op colour of its graphics mode.
        SetColor(cairo, OpColor{mode.red, mode.green, mode.blue});
        FillRectangle(cairo, 0, 0, dimensions->first, dimensions->second);
      });
      break;
    case TrackKind::kText: {
      if (!dimensions) break;
      // Without a text the white box is still painted.
      const std::string text = track.TextShownAt(time).value_or(std::string());
      DrawWithMode(cairo, mode, [&] {
        cairo_save(cairo);
        PaintText(cairo, dimensions->first, dimensions->second, text);
        cairo_restore(cairo);
      });
      break;
    }
    case TrackKind::kMovie: {
      MovieTrackMedia* played = track.MovieMedia();
      PlayerMovie* child = played ? played->Child() : nullptr;
      if (!child) break;
      if (dimensions && dimensions->first > 0 && dimensions->second > 0) ClipTo(cairo, *dimensions);
      // The played movie is drawn at its own current time, not the time passed in, with its own
      // matrix and all its tracks. The clip set just before is in the outer track's coordinates.
      DrawMovie(cairo, *child, child->CurrentTime(), true, std::nullopt, depth + 1);
      break;
    }
    default:
      break;
  }
}

void FrameRenderer::DrawSprites(cairo_t* cairo, PlayerTrack& track) {
  SpriteTrackMedia* sprites = track.Sprite();
  if (!sprites) return;
  std::vector<const SpriteTrackMedia::Sprite*> shown;
  const int32_t count = sprites->SpriteCount().value_or(0);
  for (int32_t index = 1; index <= count; ++index) {
    // Goes from index, counted from 1, to ID to sprite, as sprites are found by ID.
    const SpriteTrackMedia::Sprite* sprite = sprites->FindSprite(sprites->SpriteIDOfIndex(static_cast<int16_t>(index)));
    if (sprite && sprite->visible) shown.push_back(sprite);
  }
  // The same order as for tracks: lower layers are painted later, and equal layers keep their
  // index order.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto* a, const auto* b) { return a->layer > b->layer; });
  for (const SpriteTrackMedia::Sprite* sprite : shown) {
    const SpriteImage* image = sprites->FindImage(sprite->image);
    if (!image || image->width <= 0 || image->height <= 0) continue;
    cairo_save(cairo);
    if (Transform(cairo, sprite->matrix)) {
      // Brings the registration point to the origin of the sprite's matrix. With registration 8,8
      // and a translation of 100,50, the image's top left lies at 92,42.
      cairo_translate(cairo, -platform::RoundFixedToWhole(image->registration.x),
                      -platform::RoundFixedToWhole(image->registration.y));
      cairo_surface_t* picture = image->png.empty() ? nullptr : PictureOf(image->png);
      DrawWithMode(cairo, sprite->mode, [&] {
        if (!picture) {
          SetColor(cairo, image->color);
          FillRectangle(cairo, 0, 0, image->width, image->height);
          return;
        }
        cairo_save(cairo);
        // Stretches the file's pixels to the size the image declares: a picture 64 wide for an
        // image of 32 is scaled by 0.5, so the fill below is given in picture pixels.
        cairo_scale(cairo, double(image->width) / cairo_image_surface_get_width(picture),
                    double(image->height) / cairo_image_surface_get_height(picture));
        cairo_set_source_surface(cairo, picture, 0, 0);
        // Nearest takes colours as they are in the file; smoothing would mix them and blur the
        // match with the op colour in transparent mode. The filter belongs to the source pattern,
        // so it is set after the source.
        cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
        FillRectangle(cairo, 0, 0, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
        cairo_restore(cairo);
      });
    }
    cairo_restore(cairo);
  }
}

}  // namespace pelo::player
