// The renderer's own limits and what golden pixels cannot pin down well: a text's glyphs,
// matrices that cannot be drawn through, the bounds of pictures and of the PNG files
// images show.

#include "player/model/render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "player/model/movie.h"

namespace pelo::player {
namespace {

// Red alone is enough to judge by, as the pictures counted here hold only dark glyphs on white.
// The threshold of 128 leaves out the faint edges of smoothed glyphs.
int64_t DarkPixels(cairo_surface_t* picture) {
  int64_t dark = 0;
  for (int y = 0; y < cairo_image_surface_get_height(picture); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(picture); ++x)
      if (FrameRenderer::PixelOf(picture, x, y).red < 128) ++dark;
  return dark;
}

TEST(RenderTest, ATextTrackShowsItsTextAsGlyphsOnWhite) {
  PlayerMovie movie;
  TrackStatement text{1, TrackKind::kText, "", "", std::nullopt};
  // Track sizes have 16 fraction bits, so this is 80 pixels wide and 40 high. The area below says
  // the same in the order top, left, bottom, right.
  text.width = 80 << 16;
  text.height = 40 << 16;
  PlayerTrack& track = movie.AddTrack(text);
  track.EndDescription();
  FrameRenderer renderer;
  const platform::Rect area{0, 0, 40, 80};
  // With no sample yet the picture must have no dark pixel, so whatever is counted later comes
  // from the text.
  EXPECT_EQ(DarkPixels(renderer.Render({&movie, 0, true, std::nullopt}, area).get()), 0);
  track.Text()->AddSample(0, 600, "MMMM\r\xE9\xFF");  // a second line of bytes outside ASCII
  const Surface shown = renderer.Render({&movie, 0, true, std::nullopt}, area);
  EXPECT_GT(DarkPixels(shown.get()), 20);
  // Both lines draw: the second one's glyphs lie below the first line's height.
  int64_t below = 0;
  for (int y = 16; y < 30; ++y)
    for (int x = 0; x < 80; ++x) below += FrameRenderer::PixelOf(shown.get(), x, y).red < 128;
  EXPECT_GT(below, 0);
}

TEST(RenderTest, AMatrixThatCannotBeInvertedDrawsNothingAndSpoilsNothingElse) {
  PlayerMovie movie;
  TrackStatement flat{1, TrackKind::kVideo, "", "", std::nullopt};
  flat.width = flat.height = 10 << 16;
  flat.matrix = platform::MatrixRecord{};
  // A zero here makes the matrix's determinant zero. Cairo puts a drawing context into a lasting
  // error state when given such a matrix, after which it ignores further drawing.
  flat.matrix->matrix[0][0] = 0;  // no width left
  movie.AddTrack(flat);
  TrackStatement video{2, TrackKind::kVideo, "", "", std::nullopt};
  video.width = video.height = 10 << 16;
  video.color = OpColor{0, 0, 0};
  movie.AddTrack(video);
  FrameRenderer renderer;
  const Surface picture = renderer.Render({&movie, 0, true, std::nullopt}, platform::Rect{0, 0, 10, 10});
  ASSERT_NE(picture, nullptr);
  // The black track comes after the flat one and covers this pixel, so it is black only if the
  // flat track left the renderer able to draw.
  EXPECT_EQ(FrameRenderer::PixelOf(picture.get(), 5, 5), (Pixel{0, 0, 0}));
}

TEST(RenderTest, PicturesStayWithinTheirBounds) {
  PlayerMovie movie;
  FrameRenderer renderer;
  struct Case {
    platform::Rect area;
    bool drawn;
  };
  // Both a side and the pixel count are bounded. 2048 x 8192 is 16777216 pixels and passes; 8193
  // is too long for a side even at a height of 1; 4097 x 4096 is 16781312 pixels, too many
  // although each side is short enough. The last area is 65535 on a side, more than a signed
  // 16-bit difference can hold.
  for (const Case& c : {Case{{0, 0, 1, 1}, true}, Case{{0, 0, 0, 10}, false}, Case{{5, 5, 4, 6}, false},
                        Case{{0, 0, 2048, 8192}, true}, Case{{0, 0, 1, 8193}, false},
                        Case{{0, 0, 4097, 4096}, false}, Case{{-32768, -32768, 32767, 32767}, false}}) {
    EXPECT_EQ(renderer.Render({&movie, 0, true, std::nullopt}, c.area) != nullptr, c.drawn)
        << c.area.left << "," << c.area.top << "," << c.area.right << "," << c.area.bottom;
  }
  EXPECT_EQ(renderer.Render({nullptr, 0, true, std::nullopt}, platform::Rect{0, 0, 1, 1}), nullptr);
}

TEST(RenderTest, APNGFileIsReadOnlyWithinTheBounds) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelo-render-test";
  std::filesystem::create_directories(folder);
  // The stream is a temporary that closes at the end of its statement, so the bytes are in the
  // file before its path is returned.
  auto write = [&](const char* name, std::string bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
    return (folder / name).string();
  };
  const std::string signature("\x89PNG\r\n\x1A\n", 8);
  // A header that claims 100000 x 100000 pixels, and nothing after it.
  const std::string huge = write("huge.png", signature + std::string("\0\0\0\x0DIHDR\0\x01\x86\xA0\0\x01\x86\xA0", 16));
  const std::string notPNG = write("text.png", "not a picture at all, and long enough");
  // This header claims only 2 x 2 pixels, well within the bounds, so it is the missing rest of the
  // file that must be reported.
  const std::string broken = write("broken.png", signature + std::string("\0\0\0\x0DIHDR\0\0\0\x02\0\0\0\x02", 16));
  FrameRenderer renderer;
  // LoadPNG returns a value when it fails, so each of these four files is expected to give one.
  EXPECT_NE(renderer.LoadPNG(huge), std::nullopt);
  EXPECT_NE(renderer.LoadPNG(notPNG), std::nullopt);
  EXPECT_NE(renderer.LoadPNG(broken), std::nullopt);
  EXPECT_NE(renderer.LoadPNG((folder / "missing.png").string()), std::nullopt);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pelo::player
