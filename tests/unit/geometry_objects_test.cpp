// The geometry of objects: location, bounds and region of every kind, tracks and sprites
// included; matrices and sizes read and applied; graphics modes; printable tracks; and
// collisions between lists of objects. Tracks and sprites live in a movie of the host seam
// (geometry_test_support.h), since the player's movie has no geometry yet.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/object_geometry.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"
#include "targets/target.h"

namespace pelo {

// These operators and the printers below sit in the namespace of the types they serve. The
// comparisons happen inside std::optional and the test library, which find them only by
// argument-dependent lookup, so moving them into the test namespaces would hide them from those
// templates.
bool operator==(const ObjectLocation& a, const ObjectLocation& b) { return a.left == b.left && a.top == b.top; }
bool operator==(const ObjectSize& a, const ObjectSize& b) { return a.width == b.width && a.height == b.height; }
// The test library looks for a PrintTo beside the type when an expectation fails. Without it the
// report would show the raw bytes of the value instead of its coordinates.
[[maybe_unused]] void PrintTo(const ObjectLocation& l, std::ostream* out) { *out << "(" << l.left << ", " << l.top << ")"; }
[[maybe_unused]] void PrintTo(const ObjectSize& s, std::ostream* out) { *out << s.width << " x " << s.height; }

namespace geometry_testing {
namespace {

using platform::kFixedOne;
using platform::Region;

// The IDs name tracks within one movie, so they must differ from each other. A shape case below
// asks for track 77 and expects to find nothing, so that number has to stay unassigned.
constexpr host::TrackID kSpriteTrack = 1;
constexpr host::TrackID kVideoTrack = 2;
constexpr host::TrackID kFractionalTrack = 3;
constexpr host::TrackID kTrackWithoutSize = 4;
constexpr host::TrackID kSoundTrack = 5;  // its media has no graphics mode

// A movie of one sprite track and four other tracks, and objects of every kind in it.
class ObjectGeometryTest : public ::testing::Test {
 public:
  // The shapes expected further down are computed from these numbers. Sprite 7, for instance,
  // draws the 40 x 20 image with its registration point (20, 10) at (100, 50), so it covers 100 -
  // 20 = 80 to 120 across and 50 - 10 = 40 to 60 down. Changing a matrix, an image or its position
  // in the list moves the expected values of several tests.
  ObjectGeometryTest() {
    player::SpriteTrackMedia& sprites =
        *movie.AddTrack({kSpriteTrack, player::TrackKind::kSprite, {}, {}, std::nullopt}).Sprite();
    // Image 1 is registered at its centre, image 2 at its corner.
    sprites.AddImage({40, 20, {}, host::FixedPoint{20 * kFixedOne, 10 * kFixedOne}});
    sprites.AddImage({10, 10, {}, {}});
    // The registration point lies at 0.5 across and just below -0.5 down. Rounding halves upward
    // makes 0.5 into 1, while -0.5 itself would become 0, so the extra 1/65536 is what pushes the
    // second value to -1. The sprite using it has the identity matrix and therefore starts at (0 -
    // 1, 0 + 1) = (-1, 1).
    sprites.AddImage({10, 10, {}, host::FixedPoint{kFixedOne / 2, -kFixedOne / 2 - 1}});
    player::SpriteTrackMedia::Sprite registered = SpriteAt(7, Translation(100, 50), 1);
    registered.mode = host::GraphicsMode{36, 1, 2, 3};
    sprites.AddSprite(registered);
    // The 10 x 10 image doubled and moved by 10 covers 10 to 30 both ways.
    player::SpriteTrackMedia::Sprite scaled =
        SpriteAt(8, Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 10 * kFixedOne, 10 * kFixedOne), 2);
    // Reading this sprite's graphics mode is refused while its geometry stays readable, so one
    // sprite serves both the shape cases and the unreadable mode case.
    scaled.refusals = player::refusal::kGraphicsMode;
    sprites.AddSprite(scaled);
    sprites.AddSprite(SpriteAt(9, MatrixRecord{}, 4));  // no image 4: no image description
    sprites.AddSprite(SpriteAt(10, MatrixRecord{}, 3));
    player::TrackStatement video = VisualTrack(kVideoTrack, 160, 120, Translation(10, 20));
    video.mode = 64;
    video.color = player::OpColor{100, 200, 300};
    movie.AddTrack(video);
    // The track is 100.5 x 50.25 units, halved by its matrix. The dimensions are brought to whole
    // units first, 101 x 50, and then halved to 50.5 x 25, which gives a right edge of 51. Halving
    // first would give 50.25 and an edge of 50, so the expected bounds tell the two orders apart.
    player::TrackStatement fractional =
        VisualTrack(kFractionalTrack, 0, 0, Elements(kFixedOne / 2, 0, 0, kFixedOne / 2, 0, 0));
    fractional.width = 100 * kFixedOne + kFixedOne / 2;
    fractional.height = 50 * kFixedOne + kFixedOne / 4;
    movie.AddTrack(fractional);
    // Here the dimensions are refused rather than zero, which is why the track is expected to have
    // no bounds at all instead of empty ones.
    player::TrackStatement withoutSize = VisualTrack(kTrackWithoutSize, 0, 0);
    withoutSize.refusals = player::refusal::kDimensions;
    movie.AddTrack(withoutSize);
    movie.AddTrack({kSoundTrack, player::TrackKind::kSound, {}, {}, std::nullopt});
    player::MovieStatement shown;
    // The movie's own offset separates display from movie coordinates. The video track at (10, 20)
    // is located at (15, 25) on the display, yet its bounds still begin at (10, 20).
    shown.matrix = Translation(5, 5);
    movie.Describe(shown);
  }

  template <class T>
  T& Make() {
    auto* object = new T(&context);
    held.emplace_back(object);
    object->SetMovie(&movie);
    return *object;
  }
  PeloPoint& Point(int32_t left, int32_t top) {
    PeloPoint& point = Make<PeloPoint>();
    point.SetLeft(left);
    point.SetTop(top);
    return point;
  }
  PeloRectangle& Rectangle(Rect rect) {
    PeloRectangle& rectangle = Make<PeloRectangle>();
    rectangle.SetBounds(rect);
    return rectangle;
  }
  PeloRegion& RegionOf(const Region& shape) {
    PeloRegion& region = Make<PeloRegion>();
    EXPECT_TRUE(region.SetShape(shape));
    return region;
  }
  PeloVector& Vector(float direction, float magnitude) {
    PeloVector& vector = Make<PeloVector>();
    vector.Set(direction, magnitude);
    return vector;
  }
  PeloMatrix& Matrix(const MatrixRecord& elements) {
    PeloMatrix& matrix = Make<PeloMatrix>();
    matrix.SetElements(elements);
    return matrix;
  }
  PeloDrawingMode& Mode(int32_t mode, int32_t red, int32_t green, int32_t blue) {
    PeloDrawingMode& drawingMode = Make<PeloDrawingMode>();
    drawingMode.Set(mode, red, green, blue);
    return drawingMode;
  }
  PeloTarget& TrackTarget(host::TrackID track) {
    PeloTarget& target = Make<PeloTarget>();
    target.SetTrackOfID(track);
    return target;
  }
  PeloTarget& SpriteTarget(int32_t sprite) {
    PeloTarget& target = TrackTarget(kSpriteTrack);
    target.SetSpriteOfID(sprite);
    return target;
  }
  PeloList& List() { return Make<PeloList>(); }
  // A hundred rectangles and a hundred points inside them: 10,000 pairs.
  void EveryPairOfAHundred(PeloList& rectangles, PeloList& points) {
    for (int i = 0; i < 100; ++i) {
      rectangles.Append(ObjectRef(&Rectangle(LTRB(0, 0, 10, 10))));
      points.Append(ObjectRef(&Point(i % 10, 3)));
    }
  }
  PeloText& Text(std::string_view bytes) {
    PeloText& text = Make<PeloText>();
    text.AppendText(bytes);
    return text;
  }
  player::SpriteTrackMedia& Sprites() { return *movie.FindTrack(kSpriteTrack)->Sprite(); }
  player::PlayerTrack& Track(host::TrackID id) { return *movie.FindTrack(id); }

  // Members are destroyed in reverse order: the held references go first, then the movie, then the
  // context. The objects were made with pointers to the other two, so held has to stay declared
  // last.
  ObjectContext context;
  player::PlayerMovie movie;
  std::vector<ObjectRef> held;
};

// Gives outer minus hole. The result has the same bounding box as outer, so a test that compares
// boxes alone cannot tell it from a plain rectangle.
Region Holed(Rect outer, Rect hole) {
  Region region;
  EXPECT_TRUE(platform::DiffRgn(Region(outer), Region(hole), region));
  return region;
}

// ---- location, bounds and region ----

struct ShapeCase {
  const char* label;
  // The object is made on demand because the case table is built before any fixture exists, while
  // the objects need a fixture's context and movie.
  std::function<PeloObject*(ObjectGeometryTest&)> make;
  // No value here or in bounds means the object has no such property, which differs from an empty
  // rectangle: an empty region still has location (0, 0) and bounds of zero size.
  std::optional<ObjectLocation> location;
  std::optional<Rect> bounds;
  Region region;
};

// The test library prints the parameter through this operator, so a failing case is named by its
// label.
std::ostream& operator<<(std::ostream& out, const ShapeCase& c) { return out << c.label; }

class ObjectShapeTest : public ObjectGeometryTest, public ::testing::WithParamInterface<ShapeCase> {};

// Asks the three questions of a single object, since the answers may differ in coordinates and
// range. A point at 70000 keeps its full location but has bounds at 4464, and a track's location
// includes the movie's matrix while its bounds do not.
TEST_P(ObjectShapeTest, LocationBoundsAndRegion) {
  const ShapeCase& c = GetParam();
  PeloObject* object = c.make(*this);
  EXPECT_EQ(GetObjectLocation(object), c.location);
  EXPECT_EQ(GetObjectBounds(object), c.bounds);
  const Region region = GetObjectRegion(object);
  // Regions are compared as pixel sets, so a filled hole fails here even though the bounding box
  // would match.
  EXPECT_TRUE(platform::EqualRgn(region, c.region));
  // Bounds with an area are the region's bounding box; a point's are empty at the point.
  if (c.bounds && !platform::EmptyRect(*c.bounds)) {
    EXPECT_EQ(platform::GetRegionBounds(region), *c.bounds);
  }
}

// The expression is evaluated when the test runs, with t as the running fixture. Taking the
// address of its result is sound because the builders return references to objects that the
// fixture holds.
#define MAKE(expression) [](ObjectGeometryTest& t) -> PeloObject* { return &(expression); }


// Points show the limits of 16-bit coordinates. A point covers the one pixel to its lower right,
// so (5, 7) gives the region 5, 7 to 6, 8. At 70000 the bounds wrap to 70000 - 65536 = 4464. At
// 32767 the far edge would be 32768, which does not fit, so the region is empty. The inverted
// rectangle keeps its corners as given in location and bounds but covers nothing.
const ShapeCase kShapeCases[] = {
    {"a point", MAKE(t.Point(5, 7)), ObjectLocation{5, 7}, LTRB(5, 7, 5, 7), Region(LTRB(5, 7, 6, 8))},
    {"a point beyond 16 bits", MAKE(t.Point(70000, -3)), ObjectLocation{70000, -3}, LTRB(4464, -3, 4464, -3),
     Region(LTRB(4464, -3, 4465, -2))},
    {"a point on the plane's last pixel covers nothing", MAKE(t.Point(32767, 0)), ObjectLocation{32767, 0},
     LTRB(32767, 0, 32767, 0), Region()},
    {"a rectangle", MAKE(t.Rectangle(LTRB(10, 20, 110, 70))), ObjectLocation{10, 20}, LTRB(10, 20, 110, 70),
     Region(LTRB(10, 20, 110, 70))},
    {"an inverted rectangle", MAKE(t.Rectangle(LTRB(50, 0, 10, 10))), ObjectLocation{50, 0}, LTRB(50, 0, 10, 10),
     Region()},
    {"a region with a hole", MAKE(t.RegionOf(Holed(LTRB(0, 0, 30, 30), LTRB(10, 10, 20, 20)))),
     ObjectLocation{0, 0}, LTRB(0, 0, 30, 30), Holed(LTRB(0, 0, 30, 30), LTRB(10, 10, 20, 20))},
    {"an empty region", MAKE(t.RegionOf(Region())), ObjectLocation{0, 0}, LTRB(0, 0, 0, 0), Region()},
    {"a vector", MAKE(t.Vector(0, 5)), std::nullopt, std::nullopt, Region()},
    {"a matrix", MAKE(t.Matrix(Translation(1, 1))), std::nullopt, std::nullopt, Region()},
    {"a drawing mode", MAKE(t.Mode(1, 2, 3, 4)), std::nullopt, std::nullopt, Region()},
    {"a list", MAKE(t.List()), std::nullopt, std::nullopt, Region()},
    {"nothing", [](ObjectGeometryTest&) -> PeloObject* { return nullptr; }, std::nullopt, std::nullopt, Region()},
    {"a sprite registered at its image's centre", MAKE(t.SpriteTarget(7)), ObjectLocation{80, 40},
     LTRB(80, 40, 120, 60), Region(LTRB(80, 40, 120, 60))},
    {"a scaled sprite without a registration point", MAKE(t.SpriteTarget(8)), ObjectLocation{10, 10},
     LTRB(10, 10, 30, 30), Region(LTRB(10, 10, 30, 30))},
    {"a registration point rounds halves upward", MAKE(t.SpriteTarget(10)), ObjectLocation{-1, 1},
     LTRB(-1, 1, 9, 11), Region(LTRB(-1, 1, 9, 11))},
    {"a sprite without an image description", MAKE(t.SpriteTarget(9)), std::nullopt, std::nullopt, Region()},
    {"a sprite the track does not have", MAKE(t.SpriteTarget(99)), std::nullopt, std::nullopt, Region()},
    {"a track: located on the display, through the movie's matrix too; bounded in the movie",
     MAKE(t.TrackTarget(kVideoTrack)), ObjectLocation{15, 25}, LTRB(10, 20, 170, 140), Region(LTRB(10, 20, 170, 140))},
    {"a track of fractional dimensions", MAKE(t.TrackTarget(kFractionalTrack)), ObjectLocation{5, 5},
     LTRB(0, 0, 51, 25), Region(LTRB(0, 0, 51, 25))},
    {"a track without dimensions", MAKE(t.TrackTarget(kTrackWithoutSize)), std::nullopt, std::nullopt, Region()},
    {"a track the movie does not have", MAKE(t.TrackTarget(77)), std::nullopt, std::nullopt, Region()},
};
INSTANTIATE_TEST_SUITE_P(Objects, ObjectShapeTest, ::testing::ValuesIn(kShapeCases));

// Right and bottom edges are exclusive, so rectangles meeting at 10 are disjoint. The overlapping
// rectangle starts at 9 and so touches the ring just outside the hole. Sprite 7 ends at 120, 60: a
// rectangle from (119, 59) shares its last pixel, one from 120 shares none. A missing object makes
// the answer false, whereas a present object that covers nothing is disjoint from others.
TEST_F(ObjectGeometryTest, DisjointObjectsShareNoPixel) {
  PeloRectangle& left = Rectangle(LTRB(0, 0, 10, 10));
  PeloRectangle& touching = Rectangle(LTRB(10, 0, 20, 10));
  PeloRectangle& overlapping = Rectangle(LTRB(9, 9, 20, 20));
  PeloPoint& inside = Point(5, 5);
  PeloRegion& donut = RegionOf(Holed(LTRB(0, 0, 30, 30), LTRB(10, 10, 20, 20)));
  PeloRectangle& inHole = Rectangle(LTRB(12, 12, 18, 18));
  const struct {
    PeloObject* a;
    PeloObject* b;
    bool disjoint;
  } cases[] = {
      {&left, &touching, true},
      {&left, &overlapping, false},
      {&left, &inside, false},
      {&left, nullptr, false},
      {nullptr, nullptr, false},
      {&donut, &inHole, true},  // their boxes overlap; the region has a hole there
      {&donut, &overlapping, false},
      {&donut, &donut, false},
      {&SpriteTarget(7), &Rectangle(LTRB(119, 59, 200, 200)), false},
      {&SpriteTarget(7), &Rectangle(LTRB(120, 0, 200, 200)), true},
      {&TrackTarget(kVideoTrack), &Point(10, 20), false},  // its region is in the movie, not on the display
      {&TrackTarget(kVideoTrack), &Point(9, 20), true},
      {&Vector(0, 1), &left, true},  // a vector covers nothing
  };
  for (const auto& c : cases) EXPECT_EQ(ObjectsDisjoint(c.a, c.b), c.disjoint);
}

// ---- matrices ----

TEST_F(ObjectGeometryTest, MatricesAndSizes) {
  // Matrix and size are independent: a sprite without an image still has its matrix, and a point
  // has a translation but no size. A 16.16 number ends just below 32768, so 40000 and -40000 are
  // held at the two limits instead of wrapping. A region is placed and measured by its bounding
  // box, -5 to 30 giving 35, with the hole ignored. The vector of length 4 at 270 degrees becomes
  // the offset (0, -4).
  const struct {
    const char* label;
    PeloObject* object;
    bool found;
    MatrixRecord matrix;
    std::optional<ObjectSize> size;
  } cases[] = {
      {"a point", &Point(5, 7), true, Translation(5, 7), std::nullopt},
      {"a point beyond 16 bits", &Point(40000, -40000), true,
       Elements(kFixedOne, 0, 0, kFixedOne, platform::kFixedMax, platform::kFixedMin), std::nullopt},
      {"a rectangle", &Rectangle(LTRB(10, 20, 110, 70)), true, Translation(10, 20), ObjectSize{100, 50}},
      {"a region", &RegionOf(Holed(LTRB(-5, 0, 30, 30), LTRB(10, 10, 20, 20))), true, Translation(-5, 0),
       ObjectSize{35, 30}},
      {"a vector", &Vector(270, 4), true, Translation(0, -4), std::nullopt},
      {"a matrix", &Matrix(Translation(3, 3)), true, Translation(3, 3), std::nullopt},
      {"a drawing mode", &Mode(1, 2, 3, 4), false, MatrixRecord{}, std::nullopt},
      {"nothing", nullptr, false, MatrixRecord{}, std::nullopt},
      {"a sprite", &SpriteTarget(7), true, Translation(100, 50), ObjectSize{40, 20}},
      {"a sprite without an image", &SpriteTarget(9), true, MatrixRecord{}, std::nullopt},
      {"a track", &TrackTarget(kVideoTrack), true, Translation(10, 20), ObjectSize{160, 120}},
      {"a track's size in whole units", &TrackTarget(kFractionalTrack), true,
       Elements(kFixedOne / 2, 0, 0, kFixedOne / 2, 0, 0), ObjectSize{101, 50}},
  };
  // An object without a matrix must still report the identity in the matrix field, so found is the
  // only way to tell it from an object whose matrix happens to be the identity.
  for (const auto& c : cases) {
    const ObjectMatrix got = GetObjectMatrix(c.object);
    EXPECT_EQ(got.found, c.found) << c.label;
    EXPECT_EQ(got.matrix, c.matrix) << c.label;
    EXPECT_EQ(got.size, c.size) << c.label;
  }
}

TEST_F(ObjectGeometryTest, CopyingAMatrix) {
  // A rectangle's place and size onto a track: the track's 160 x 120 now covers it.
  player::PlayerTrack& video = Track(kVideoTrack);
  // The source is 80 x 30 and the track 160 x 120, so the copied matrix is scaled by 80/160 = 1/2
  // and 30/120 = 1/4 before the source's place (10, 20) is applied. That makes the track fill the
  // rectangle exactly.
  CopyObjectMatrix(&Rectangle(LTRB(10, 20, 90, 50)), &TrackTarget(kVideoTrack));
  EXPECT_EQ(video.Matrix(), Elements(kFixedOne / 2, 0, 0, kFixedOne / 4, 10 * kFixedOne, 20 * kFixedOne));
  EXPECT_EQ(GetObjectBounds(&TrackTarget(kVideoTrack)), LTRB(10, 20, 90, 50));
  // A point has no size: a pure translation.
  CopyObjectMatrix(&Point(-3, 4), &TrackTarget(kVideoTrack));
  // The scale left by the previous copy is gone, which shows that copying replaces the track's
  // matrix and does not add to it.
  EXPECT_EQ(video.Matrix(), Translation(-3, 4));
  // A track onto a sprite, whose image is 40 x 20.
  CopyObjectMatrix(&TrackTarget(kVideoTrack), &SpriteTarget(7));
  // The track's size enters unscaled, 160 x 120, giving 160/40 = 4 and 120/20 = 6. The offset (-3,
  // 4) was put on the track by the step before, so these steps depend on their order.
  EXPECT_EQ(Sprites().SpriteMatrix(7), Elements(4 * kFixedOne, 0, 0, 6 * kFixedOne, -3 * kFixedOne, 4 * kFixedOne));
  // A matrix transforms a rectangle, a point and a region where they are.
  PeloMatrix& doubling = Matrix(Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, kFixedOne, 0));
  // A matrix brings no size, so no scale is derived from one. The edges 10 and 20 become 2 * 10 +
  // 1 = 21 and 2 * 20 + 1 = 41 across, and 20 and 40 down. The object keeps no matrix of its own;
  // its coordinates are rewritten.
  PeloRectangle& rectangle = Rectangle(LTRB(10, 10, 20, 20));
  CopyObjectMatrix(&doubling, &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(21, 20, 41, 40));
  PeloPoint& point = Point(-5, 6);
  CopyObjectMatrix(&doubling, &point);
  EXPECT_EQ(point.Left(), -9);
  EXPECT_EQ(point.Top(), 12);
  // The hole is transformed along with the outline: 10 to 20 becomes 21 to 41 across and 20 to 40
  // down.
  PeloRegion& region = RegionOf(Holed(LTRB(0, 0, 30, 30), LTRB(10, 10, 20, 20)));
  CopyObjectMatrix(&doubling, &region);
  EXPECT_TRUE(platform::EqualRgn(region.Shape(), Holed(LTRB(1, 0, 61, 60), LTRB(21, 20, 41, 40))));
  // A size onto an object of size 0 scales as far as 16.16 goes, and stops at the plane.
  PeloRectangle& line = Rectangle(LTRB(10, 10, 10, 20));
  // The line is 0 wide and 10 high. Across, 50/0 is held at the largest 16.16 scale, and 10 times
  // that passes the end of the plane, so both edges stop at 32767. Down, the scale is 50/10 = 5,
  // taking 10 and 20 to 50 and 100.
  CopyObjectMatrix(&Rectangle(LTRB(0, 0, 50, 50)), &line);
  EXPECT_EQ(line.Bounds(), LTRB(32767, 50, 32767, 100));
  // Without a matrix to copy, nothing changes.
  CopyObjectMatrix(&Mode(1, 2, 3, 4), &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(21, 20, 41, 40));
  CopyObjectMatrix(nullptr, &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(21, 20, 41, 40));
}

TEST_F(ObjectGeometryTest, ConcatenatingAMatrix) {
  PeloMatrix& doubling = Matrix(Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 0, 0));
  PeloMatrix& identity = Matrix(MatrixRecord{});
  // Onto a matrix or a track: the source's first, then the destination's own.
  PeloMatrix& shift = Matrix(Translation(10, 0));
  // The order shows in the offset. Doubling first and then shifting by 10 keeps the offset at 10;
  // shifting first would have doubled it to 20.
  ConcatObjectMatrix(&doubling, &shift);
  EXPECT_EQ(shift.Elements(), Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 10 * kFixedOne, 0));
  ConcatObjectMatrix(&doubling, &TrackTarget(kVideoTrack));
  EXPECT_EQ(Track(kVideoTrack).Matrix(), Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 10 * kFixedOne, 20 * kFixedOne));
  // The point acts as a translation by (1, 2), added to the sprite's (100, 50).
  ConcatObjectMatrix(&Point(1, 2), &SpriteTarget(7));
  EXPECT_EQ(Sprites().SpriteMatrix(7), Translation(101, 52));
  // Onto what has no matrix but its place, seen from that place: the identity changes
  // nothing, a scale grows the object from its own corner, a translation moves it.
  PeloRectangle& rectangle = Rectangle(LTRB(10, 20, 30, 30));
  ConcatObjectMatrix(&identity, &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(10, 20, 30, 30));
  // The rectangle is 20 x 10 with its corner at (10, 20). Doubling it about that corner gives 40 x
  // 20 and ends at (50, 40). Applied to the plain coordinates it would also have moved the corner
  // to (20, 40), as copying a matrix does.
  ConcatObjectMatrix(&doubling, &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(10, 20, 50, 40));
  ConcatObjectMatrix(&Point(3, -4), &rectangle);
  EXPECT_EQ(rectangle.Bounds(), LTRB(13, 16, 53, 36));
  PeloPoint& point = Point(7, 8);
  // Seen from its own place a point lies at zero, so a scale cannot move it.
  ConcatObjectMatrix(&doubling, &point);
  EXPECT_EQ(point.Left(), 7);
  EXPECT_EQ(point.Top(), 8);
  PeloRegion& region = RegionOf(Region(LTRB(5, 5, 10, 10)));
  ConcatObjectMatrix(&doubling, &region);
  EXPECT_TRUE(platform::EqualRgn(region.Shape(), Region(LTRB(5, 5, 15, 15))));
  PeloVector& vector = Vector(0, 3);
  // The vector of length 3 at direction 0 is the offset (3, 0). Adding (0, 4) gives (3, 4), whose
  // length is 5.
  ConcatObjectMatrix(&Point(0, 4), &vector);
  EXPECT_FLOAT_EQ(vector.Magnitude(), 5);
  // Either missing, or a source without a matrix: nothing.
  ConcatObjectMatrix(&Mode(1, 1, 1, 1), &rectangle);
  ConcatObjectMatrix(nullptr, &rectangle);
  // A missing destination has to be tolerated as well. The expectation that follows covers the two
  // calls before it, which must not have touched the rectangle.
  ConcatObjectMatrix(&doubling, nullptr);
  EXPECT_EQ(rectangle.Bounds(), LTRB(13, 16, 53, 36));
}

// ---- graphics modes ----

TEST_F(ObjectGeometryTest, GraphicsModes) {
  using Mode_ = host::GraphicsMode;
  const Mode_ kDefaultMode = player::kDefaultGraphicsMode;
  EXPECT_EQ(GetObjectGraphicsMode(&Mode(36, 1, 2, 3)), (Mode_{36, 1, 2, 3}));
  // A colour outside 0 to 65535 is brought to the nearest end.
  EXPECT_EQ(GetObjectGraphicsMode(&Mode(1, 70000, -5, 65535)), (Mode_{1, 65535, 0, 65535}));
  EXPECT_EQ(GetObjectGraphicsMode(&SpriteTarget(7)), (Mode_{36, 1, 2, 3}));
  EXPECT_EQ(GetObjectGraphicsMode(&SpriteTarget(8)), std::nullopt);  // the property cannot be read
  EXPECT_EQ(GetObjectGraphicsMode(&TrackTarget(kVideoTrack)), (Mode_{64, 100, 200, 300}));
  // The track answers with its own mode. Sprite 7 in the same track has mode 36, and that must not
  // show through here.
  EXPECT_EQ(GetObjectGraphicsMode(&TrackTarget(kSpriteTrack)), kDefaultMode);
  EXPECT_EQ(GetObjectGraphicsMode(&TrackTarget(kSoundTrack)), std::nullopt);
  EXPECT_EQ(GetObjectGraphicsMode(&Point(1, 1)), std::nullopt);
  EXPECT_EQ(GetObjectGraphicsMode(nullptr), std::nullopt);

  // The refusal set on sprite 8 covers reading only. The write has to reach the sprite, so the
  // result is checked on the sprite itself instead of through a target.
  SetObjectGraphicsMode(&SpriteTarget(8), Mode_{8, 9, 10, 11});
  EXPECT_EQ(Sprites().FindSprite(8)->mode, (Mode_{8, 9, 10, 11}));  // it cannot be read back
  SetObjectGraphicsMode(&TrackTarget(kVideoTrack), Mode_{32, 0, 0, 0});
  EXPECT_EQ(Track(kVideoTrack).GetMedia()->GetGraphicsMode(), (Mode_{32, 0, 0, 0}));
  PeloDrawingMode& mode = Mode(0, 0, 0, 0);
  // The storage text is compared because it shows the four values as they are kept, including the
  // largest colour value unchanged.
  SetObjectGraphicsMode(&mode, Mode_{7, 65535, 1, 2});
  EXPECT_EQ(mode.GetStorageText(),
            "<DrawingMode><Mode>7</Mode><Red>65535</Red><Green>1</Green><Blue>2</Blue></DrawingMode>");
}

// A printable value that is present and not zero adds 0x80 to the usage: 3 becomes 0x83, and 9 or
// 0xFF count the same as 1. An absent value and 0 leave the usage as it was, and 0x82, which
// already contains the flag, stays 0x82 because the flag is combined by bits and not added.
TEST(TrackPrintableTest, AddsThePrintFlagToTheUsage) {
  player::PlayerMovie movie;
  const struct {
    uint32_t usage;
    std::optional<uint8_t> print;
    uint32_t expected;
  } cases[] = {{3, std::nullopt, 3}, {3, 1, 0x83}, {3, 0, 3}, {0x82, 9, 0x82}, {0, 0xFF, 0x80}};
  for (const auto& c : cases) {
    player::TrackStatement description{1, player::TrackKind::kNone, {}, {}, std::nullopt};
    description.usage = c.usage;
    description.printable = c.print;
    player::PlayerTrack& track = movie.AddTrack(description);
    EXPECT_EQ(IsTrackPrintable(track), c.expected);
    // Frees ID 1, so the next case can add its own track under the same ID.
    movie.RemoveTrack(1);
  }
}

// ---- collisions ----

// The pairs as nested loops over both lists find them, each pair by the intersection of
// its regions.
std::vector<std::pair<PeloObject*, PeloObject*>> NestedLoopPairs(PeloList& a, PeloList& b) {
  std::vector<std::pair<PeloObject*, PeloObject*>> pairs;
  for (const Item firstItem : a.Items()) {
    for (const Item secondItem : b.Items()) {
      PeloObject* first = firstItem.Object();
      PeloObject* second = secondItem.Object();
      Region common;
      EXPECT_TRUE(platform::SectRgn(GetObjectRegion(first), GetObjectRegion(second), common));
      if (!platform::EmptyRgn(common)) pairs.emplace_back(first, second);
    }
  }
  return pairs;
}

std::vector<std::pair<PeloObject*, PeloObject*>> Hits(PeloList& a, PeloList& b) {
  std::vector<std::pair<PeloObject*, PeloObject*>> pairs;
  EXPECT_EQ(a.Items().size(), b.Items().size());
  for (size_t i = 0; i < a.Items().size() && i < b.Items().size(); ++i)
    pairs.emplace_back(a.Items()[i].Object(), b.Items()[i].Object());
  return pairs;
}

TEST_F(ObjectGeometryTest, CollisionsComeInTheOrderOfNestedLoops) {
  // The fixed seed makes a failing round come up again on the next run of the same build.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    PeloList& a = List();
    PeloList& b = List();
    // Odd rounds put the shapes within 60 units, where many overlap. Even rounds spread them over
    // 400, where few do.
    const int range = round % 2 ? 60 : 400;  // crowded and sparse
    auto coordinate = [&] { return static_cast<int32_t>(random() % range); };
    auto addShape = [&](PeloList& list) {
      switch (random() % 5) {
        case 0:
          list.Append(ObjectRef(&Point(coordinate(), coordinate())));
          break;
        case 1: {
          const int32_t left = coordinate(), top = coordinate();
          // Width and height are a third of a coordinate in whole numbers, so a draw of 0 to 2
          // gives an empty rectangle. Such elements must produce no hits.
          list.Append(ObjectRef(&Rectangle(LTRB(left, top, left + coordinate() / 3, top + coordinate() / 3))));
          break;
        }
        case 2: {
          // The ring is 5 pixels thick around a 20 x 20 hole. A search that stopped at bounding
          // boxes would report shapes lying inside the hole.
          const int32_t left = coordinate(), top = coordinate();
          list.Append(ObjectRef(&RegionOf(Holed(LTRB(left, top, left + 30, top + 30),
                                                LTRB(left + 5, top + 5, left + 25, top + 25)))));
          break;
        }
        case 3:
          // A vector has no bounds and covers nothing, so it must be skipped without upsetting the
          // order of the others.
          list.Append(ObjectRef(&Vector(0, 1)));
          break;
        default:
          list.Append(ObjectRef(&SpriteTarget(random() % 2 ? 7 : 8)));
      }
    };
    // The first list has 1 to 40 elements and the second 0 to 39, so an empty second list can
    // occur.
    const int countA = 1 + static_cast<int>(random() % 40), countB = static_cast<int>(random() % 40);
    for (int i = 0; i < countA; ++i) addShape(a);
    for (int i = 0; i < countB; ++i) addShape(b);
    PeloList& hitsA = List();
    PeloList& hitsB = List();
    PeloText& key = Text("");
    // The hit lists are used again for the second search without being cleared here, so the
    // comparison after it also depends on the search emptying them.
    FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
    EXPECT_EQ(Hits(hitsA, hitsB), NestedLoopPairs(a, b)) << "round " << round;
    // A list against itself finds every element that covers anything with itself too.
    FindOverlappingObjects(&a, &a, &key, &key, &hitsA, &hitsB);
    // Two different elements that overlap are expected twice, once in each order, just as nested
    // loops over the same list meet them.
    EXPECT_EQ(Hits(hitsA, hitsB), NestedLoopPairs(a, a)) << "round " << round;
  }
}

// A sprite that is only moved has the bounds the transform of its image's rectangle
// gives, where the move has halves, lands past the plane's edge or is undone by the
// registration point, on either side of the largest move, image and registration point
// whose edges are plain sums, and so has one that is also scaled.
TEST_F(ObjectGeometryTest, AMovedSpritesBoundsAreItsRectangleTransformed) {
  struct Case {
    const char* name;
    MatrixRecord matrix;
    int16_t image;
  };
  const Case cases[] = {
      {"whole", Translation(100, 50), 1},
      {"halves round upward", Elements(kFixedOne, 0, 0, kFixedOne, 3 * kFixedOne / 2, -kFixedOne / 2), 2},
      {"just below halves", Elements(kFixedOne, 0, 0, kFixedOne, kFixedOne / 2 - 1, -kFixedOne / 2 - 1), 3},
      {"past the right and bottom edges", Translation(32760, 32765), 1},
      {"past the left and top edges", Elements(kFixedOne, 0, 0, kFixedOne, INT32_MIN, INT32_MIN + 5), 2},
      {"the registration point undone", Translation(20, 10), 1},
      {"scaled as well", Elements(2 * kFixedOne, 0, 0, kFixedOne, 7 * kFixedOne + 1, 0), 3},
      {"moved by the most that no edge is pinned for", Translation(8191, -8192), 2},
      {"moved by one more", Translation(8192, -8193), 2},
      {"an image and registration point as large as that", Translation(8191, 8191), 4},
      {"an image one wider and a registration point one further", Translation(-8192, 8191), 5},
      {"a large image moved far", Translation(-30000, 30000), 5},
  };
  const player::SpriteImage images[] = {{40, 20, {}, host::FixedPoint{20 * kFixedOne, 10 * kFixedOne}},
                                {10, 10, {}, {}},
                                {10, 10, {}, host::FixedPoint{kFixedOne / 2, -kFixedOne / 2 - 1}},
                                {8191, 8191, {}, host::FixedPoint{8191 * kFixedOne, -8192 * kFixedOne}},
                                {8192, 8191, {}, host::FixedPoint{8192 * kFixedOne - kFixedOne / 2, -8193 * kFixedOne}}};
  // The fixture's track has the first three.
  for (size_t k = 3; k < std::size(images); ++k) Sprites().AddImage(images[k]);
  int32_t id = 100;
  for (const Case& c : cases) {
    Sprites().AddSprite(SpriteAt(++id, c.matrix, c.image));
    const player::SpriteImage& image = images[c.image - 1];
    const int32_t dx = platform::RoundFixedToWhole(image.registration.x);
    const int32_t dy = platform::RoundFixedToWhole(image.registration.y);
    Rect expected = LTRB(-dx, -dy, image.width - dx, image.height - dy);
    platform::TransformRect(c.matrix, expected);
    EXPECT_EQ(GetObjectBounds(&SpriteTarget(id)), expected) << c.name;
    // In a search, as one of many sprites read at once.
    PeloList& sprites = List();
    sprites.Append(ObjectRef(&SpriteTarget(7)));
    sprites.Append(ObjectRef(&SpriteTarget(id)));
    PeloList& probe = List();
    probe.Append(ObjectRef(&Rectangle(expected)));
    PeloList& hitsA = List();
    PeloList& hitsB = List();
    PeloText& key = Text("");
    FindOverlappingObjects(&sprites, &probe, &key, &key, &hitsA, &hitsB);
    EXPECT_EQ(Hits(hitsA, hitsB), NestedLoopPairs(sprites, probe)) << c.name;
  }
}

// Sprites of two tracks, one whose IDs are not their indexes, among other shapes: targets
// resolved before and not, one that writes its methods to the messages, one whose sprite
// was taken away after it was resolved and one that cannot be resolved all collide as
// their shapes one by one have it, and the traced one writes what its shape alone writes.
TEST_F(ObjectGeometryTest, SpritesOfSeveralTracksCollideAsTheirShapesHaveIt) {
  constexpr host::TrackID kSecondSprites = 6;
  player::SpriteTrackMedia& second =
      *movie.AddTrack({kSecondSprites, player::TrackKind::kSprite, {}, {}, std::nullopt}).Sprite();
  second.AddImage({30, 30, {}, {}});
  for (int32_t id : {3, 1, 2, 9}) second.AddSprite(SpriteAt(id, Translation(id * 15, id * 10), 1));
  auto secondTarget = [&](int32_t id) -> PeloTarget& {
    PeloTarget& target = TrackTarget(kSecondSprites);
    target.SetSpriteOfID(id);
    return target;
  };
  Sprites().AddSprite(SpriteAt(11, Translation(95, 45), 2));
  PeloTarget& removed = SpriteTarget(11);
  ASSERT_TRUE(Sprites().RemoveSprite(11));
  PeloTarget& byIndex = TrackTarget(kSpriteTrack);
  byIndex.SetSpriteOfIndex(1);
  PeloTarget& traced = secondTarget(2);
  traced.SetTraceLevel(message_level::kState);
  PeloList& a = List();
  PeloList& b = List();
  for (PeloObject* object : std::initializer_list<PeloObject*>{
           &secondTarget(3), &SpriteTarget(7), &removed, &secondTarget(1), &Rectangle(LTRB(20, 10, 60, 40)),
           &traced, &SpriteTarget(8), &secondTarget(9), &SpriteTarget(99), &byIndex, &secondTarget(1)})
    a.Append(ObjectRef(object));
  for (PeloObject* object : std::initializer_list<PeloObject*>{&Rectangle(LTRB(0, 0, 200, 200)), &SpriteTarget(7),
                                                              &secondTarget(2), &Point(50, 25), &secondTarget(9)})
    b.Append(ObjectRef(object));
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  PeloText& key = Text("");
  const std::string before(context.messages.Text());
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  const std::string bySearch(context.messages.Text().substr(before.size()));
  EXPECT_NE(bySearch, "");  // the traced target's resolution
  GetObjectRegion(&traced);
  EXPECT_EQ(context.messages.Text().substr(before.size() + bySearch.size()), bySearch);
  const std::vector<std::pair<PeloObject*, PeloObject*>> expected = NestedLoopPairs(a, b);
  EXPECT_EQ(Hits(hitsA, hitsB), expected);
  EXPECT_GT(expected.size(), 10u);
}

TEST_F(ObjectGeometryTest, DictionariesStandForTheirObjectUnderTheKey) {
  PeloDictionary& near = Make<PeloDictionary>();
  near.SetObjectForKey("shape", &Rectangle(LTRB(0, 0, 10, 10)), false);
  PeloDictionary& far = Make<PeloDictionary>();
  far.SetObjectForKey("shape", &Rectangle(LTRB(100, 100, 110, 110)), false);
  PeloDictionary& other = Make<PeloDictionary>();
  other.SetObjectForKey("else", &Rectangle(LTRB(0, 0, 10, 10)), false);
  PeloList& a = List();
  a.Append(ObjectRef(&near));
  a.Append(ObjectRef(&far));
  a.Append(ObjectRef(&other));
  PeloList& b = List();
  PeloPoint& point = Point(5, 5);
  b.Append(ObjectRef(&point));
  b.Append(ObjectRef(&Point(105, 105)));
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  // The key text up to its first zero byte.
  FindOverlappingObjects(&a, &b, &Text(std::string("shape\0junk", 10)), &Text("unused"), &hitsA, &hitsB);
  ASSERT_EQ(Hits(hitsA, hitsB).size(), 2u);
  EXPECT_EQ(hitsA.Items()[0].Object(), &near);  // the dictionary itself, shared
  EXPECT_EQ(hitsB.Items()[0].Object(), &point);
  EXPECT_EQ(hitsA.Items()[1].Object(), &far);
}

TEST_F(ObjectGeometryTest, HitListsAreEmptiedFirst) {
  PeloList& a = List();
  a.Append(ObjectRef(&Point(1, 1)));
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  hitsA.Append(ObjectRef(&Point(0, 0)));
  hitsB.Append(ObjectRef(&Point(0, 0)));
  PeloText& key = Text("");
  // One list to search is missing, so there is nothing to find, but both hit lists exist and are
  // emptied all the same.
  FindOverlappingObjects(&a, nullptr, &key, &key, &hitsA, &hitsB);
  EXPECT_TRUE(hitsA.Items().empty());
  EXPECT_TRUE(hitsB.Items().empty());
  // The list is filled again because the previous call emptied it. With the other hit list
  // missing, the next call must not even do the emptying, so this one entry has to survive.
  hitsA.Append(ObjectRef(&Point(0, 0)));
  FindOverlappingObjects(&a, &a, &key, &key, &hitsA, nullptr);  // one hit list: nothing at all
  EXPECT_EQ(hitsA.Items().size(), 1u);
  // A hit list that is also a list to search is emptied before it is searched.
  FindOverlappingObjects(&a, &a, &key, &key, &a, &hitsB);
  EXPECT_TRUE(a.Items().empty());
  EXPECT_TRUE(hitsB.Items().empty());
}

TEST_F(ObjectGeometryTest, AHitListNeverComesToHoldItself) {
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  PeloDictionary& holder = Make<PeloDictionary>();
  holder.SetObjectForKey("shape", &Rectangle(LTRB(0, 0, 10, 10)), false);
  holder.SetObjectForKey("hits", &hitsA, false);
  PeloDictionary& free = Make<PeloDictionary>();
  free.SetObjectForKey("shape", &Rectangle(LTRB(0, 0, 10, 10)), false);
  PeloList& a = List();
  a.Append(ObjectRef(&holder));
  a.Append(ObjectRef(&free));
  PeloList& b = List();
  b.Append(ObjectRef(&Point(1, 1)));
  PeloText& key = Text("shape");
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  ASSERT_EQ(hitsA.Items().size(), 1u);
  EXPECT_EQ(hitsA.Items()[0].Object(), &free);
  EXPECT_FALSE(hitsA.HoldsObject(&hitsA));
}

// Elements that share what holds the hit list, or come more than once: each is left out.
TEST_F(ObjectGeometryTest, ElementsThatShareAHolderOfTheHitListAreAllLeftOut) {
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  PeloList& holder = List();
  holder.Append(ObjectRef(&hitsA));
  auto sharing = [&] {
    PeloDictionary& element = Make<PeloDictionary>();
    element.SetObjectForKey("shape", &Rectangle(LTRB(0, 0, 10, 10)), false);
    element.SetObjectForKey("via", &holder, false);
    return &element;
  };
  PeloDictionary* first = sharing();
  PeloDictionary* second = sharing();
  PeloDictionary& free = Make<PeloDictionary>();
  free.SetObjectForKey("shape", &Rectangle(LTRB(0, 0, 10, 10)), false);
  free.SetObjectForKey("via", &Rectangle(LTRB(0, 0, 1, 1)), false);
  PeloList& a = List();
  for (PeloObject* element : {static_cast<PeloObject*>(first), static_cast<PeloObject*>(second),
                              static_cast<PeloObject*>(&free), static_cast<PeloObject*>(first),
                              static_cast<PeloObject*>(&free)})
    a.Append(ObjectRef(element));
  PeloList& b = List();
  b.Append(ObjectRef(&Point(1, 1)));
  PeloText& key = Text("shape");
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  EXPECT_EQ(std::vector<Item>(hitsA.Items().begin(), hitsA.Items().end()),
            (std::vector<Item>{Item::OfObject(&free), Item::OfObject(&free)}));
  EXPECT_FALSE(hitsA.HoldsObject(&hitsA));
}

TEST_F(ObjectGeometryTest, PairsBeyondTheMemoryBudgetLeaveTheHitListsEmpty) {
  PeloList& a = List();
  PeloList& b = List();
  EveryPairOfAHundred(a, b);
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  PeloText& key = Text("");
  context.messageReportLevel = 1;
  context.memoryBudget = context.MemoryInUse() + 1000;  // room for a few pairs of the 10,000
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  EXPECT_TRUE(hitsA.Items().empty());
  EXPECT_TRUE(hitsB.Items().empty());
  EXPECT_EQ(context.messages.Text(), "LIST::FindCollisions Error: Not enough memory.\r");
  context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  EXPECT_EQ(hitsA.Items().size(), 10000u);
}

// Hit lists keep their room from one search to the next, and give back what the next
// one does not need: what the budget counts follows what they hold.
TEST_F(ObjectGeometryTest, HitListsHoldRoomForTheirHitsOnly) {
  PeloList& a = List();
  PeloList& b = List();
  EveryPairOfAHundred(a, b);
  PeloList& few = List();
  few.Append(ObjectRef(&Point(5, 5)));
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  PeloText& key = Text("");
  const uint64_t before = context.MemoryInUse();
  const int32_t heldOnce = few.Items()[0].Object()->ReferenceCount();
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  ASSERT_EQ(hitsA.Items().size(), 10000u);
  const uint64_t many = context.MemoryInUse();
  EXPECT_GE(many - before, 2 * 10000 * sizeof(PeloObject*));
  // The same search again finds the same hits, which stay with their references.
  const int32_t counted = b.Items()[3].Object()->ReferenceCount();
  FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
  ASSERT_EQ(hitsB.Items().size(), 10000u);
  EXPECT_EQ(hitsB.Items()[3], b.Items()[3]);
  EXPECT_EQ(b.Items()[3].Object()->ReferenceCount(), counted);
  EXPECT_EQ(counted, heldOnce + 100);
  EXPECT_EQ(context.MemoryInUse(), many);
  FindOverlappingObjects(&a, &few, &key, &key, &hitsA, &hitsB);
  EXPECT_EQ(hitsA.Items().size(), 100u);
  EXPECT_LE(context.MemoryInUse() - before, 2 * 2 * 100 * sizeof(PeloObject*) + 1024);
  // Each element holds one reference for each pair it is in, and no more once they go.
  EXPECT_EQ(few.Items()[0].Object()->ReferenceCount(), heldOnce + 100);
  FindOverlappingObjects(&few, &few, &key, &key, &hitsA, &hitsB);
  EXPECT_EQ(few.Items()[0].Object()->ReferenceCount(), heldOnce + 2);
  EXPECT_EQ(a.Items()[0].Object()->ReferenceCount(), heldOnce);
}

// Between searches a movie may change the hit lists, or hand them over in the other
// order, or use one for both: whatever it did, once the next search has found other hits
// every element holds one reference for each place that holds it.
TEST_F(ObjectGeometryTest, EveryElementKeepsAReferenceForEachPlaceThatHoldsIt) {
  struct Case {
    const char* what;
    std::function<void(PeloList& hitsA, PeloList& hitsB, PeloObject& extra)> change;
    bool swapped = false;  // the second search takes the hit lists the other way round
    bool oneList = false;  // both searches put both elements of each pair into hitsA
  };
  const Case cases[] = {
      {"nothing", [](PeloList&, PeloList&, PeloObject&) {}},
      {"an item added", [](PeloList&, PeloList& hitsB, PeloObject& extra) { hitsB.Append(ObjectRef(&extra)); }},
      {"an object put in", [](PeloList&, PeloList& hitsB, PeloObject& extra) { hitsB.AddPeloObjectAt(2, &extra, false); }},
      {"an item deleted", [](PeloList&, PeloList& hitsB, PeloObject&) { hitsB.DeleteItemsAt(2, 1); }},
      {"the items sorted", [](PeloList& hitsA, PeloList&, PeloObject&) { hitsA.SortDescending(); }},
      {"one list emptied", [](PeloList& hitsA, PeloList&, PeloObject&) { hitsA.ClearList(); }},
      {"one list's items added to the other",
       [](PeloList& hitsA, PeloList& hitsB, PeloObject&) { hitsA.AppendList(&hitsB, false); }},
      {"the lists swapped", [](PeloList&, PeloList&, PeloObject&) {}, true},
      {"one list for both", [](PeloList&, PeloList&, PeloObject&) {}, false, true},
  };
  for (const Case& c : cases) {
    PeloList& a = List();
    PeloList& b = List();
    PeloList& other = List();
    for (int i = 0; i < 6; ++i) {
      a.Append(ObjectRef(&Rectangle(LTRB(0, 0, 10 + i, 10))));
      b.Append(ObjectRef(&Point(i, 2)));
      other.Append(ObjectRef(&Point(i + 1, 5)));
    }
    b.Append(ObjectRef(&Point(50, 50)));  // in no pair
    PeloPoint& extra = Point(3, 3);
    PeloList& hitsA = List();
    PeloList& hitsB = List();
    PeloList& secondB = c.oneList ? hitsA : hitsB;
    PeloText& key = Text("");
    FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &secondB);
    c.change(hitsA, secondB, extra);
    if (c.swapped)
      FindOverlappingObjects(&a, &other, &key, &key, &secondB, &hitsA);
    else
      FindOverlappingObjects(&a, &other, &key, &key, &hitsA, &secondB);
    ASSERT_FALSE(hitsA.Items().empty()) << c.what;
    std::map<const PeloObject*, int32_t> places;
    for (PeloList* list : {&a, &b, &other, &hitsA, &hitsB})
      for (const Item item : list->Items()) ++places[item.Object()];
    for (PeloList* list : {&a, &b, &other}) {
      for (const Item item : list->Items())
        EXPECT_EQ(item.Object()->ReferenceCount(), 1 + places[item.Object()]) << c.what;
    }
    EXPECT_EQ(extra.ReferenceCount(), 1 + places[&extra]) << c.what;
  }
}

// One list for both hits takes each pair's two elements one after the other.
TEST_F(ObjectGeometryTest, OneHitListForBothTakesThePairsInTurn) {
  PeloRectangle& wide = Rectangle(LTRB(0, 0, 10, 10));
  PeloPoint& first = Point(1, 1);
  PeloPoint& second = Point(2, 2);
  PeloList& a = List();
  a.Append(ObjectRef(&wide));
  PeloList& b = List();
  b.Append(ObjectRef(&first));
  b.Append(ObjectRef(&Point(50, 50)));
  b.Append(ObjectRef(&second));
  PeloList& hits = List();
  PeloText& key = Text("");
  FindOverlappingObjects(&a, &b, &key, &key, &hits, &hits);
  std::vector<PeloObject*> taken;
  for (const Item item : hits.Items()) taken.push_back(item.Object());
  EXPECT_EQ(taken, (std::vector<PeloObject*>{&wide, &first, &wide, &second}));
}

// A grid of 128 by 128 one-pixel squares, two pixels apart, from (x, y): a region of
// 16,384 rectangles, each band of which must be looked through to tell that two of them
// offset by a pixel share none.
Region Grid(int32_t x, int32_t y) {
  // 128 stripes each way, by doubling, where they cross.
  Region columns(LTRB(x, y, x + 1, y + 255)), rows(LTRB(x, y, x + 255, y + 1));
  for (int16_t step = 2; step <= 128; step *= 2) {
    Region moved = columns;
    EXPECT_TRUE(platform::OffsetRgn(moved, step, 0) && platform::UnionRgn(columns, moved, columns));
    moved = rows;
    EXPECT_TRUE(platform::OffsetRgn(moved, 0, step) && platform::UnionRgn(rows, moved, rows));
  }
  Region grid;
  EXPECT_TRUE(platform::SectRgn(columns, rows, grid));
  EXPECT_EQ(grid.RectangleCount(), 16384u);
  return grid;
}

// Every pair of references to two such regions walks all their rectangles: the search
// draws on one budget of work for all of them and fails whole once it is spent, instead
// of running on for as long as the references multiply.
TEST_F(ObjectGeometryTest, RegionsComparedPairByPairSpendOneBudgetOfWork) {
  PeloRegion& grid = RegionOf(Grid(0, 0));
  PeloRegion& offset = RegionOf(Grid(1, 1));  // between the squares of the first
  PeloRegion& touching = RegionOf(Grid(254, 254));  // shares the first's last pixel only
  PeloText& key = Text("");
  PeloList& hitsA = List();
  PeloList& hitsB = List();
  context.messageReportLevel = 1;
  struct Case {
    const char* label;
    PeloRegion* first;
    PeloRegion* second;
    int references;  // of each, in each list
    size_t hits;     // or none: the work ran out
    bool failed;
  };
  const Case cases[] = {
      {"a few references: every pair is looked through", &grid, &offset, 4, 0, false},
      {"the last pixel is found", &grid, &touching, 4, 16, false},
      {"a region met with itself is found at once, however often", &grid, &grid, 256, 65536, false},
      {"many references: the work runs out", &grid, &offset, 64, 0, true},
  };
  for (const Case& c : cases) {
    PeloList& a = List();
    PeloList& b = List();
    for (int k = 0; k < c.references; ++k) {
      a.Append(ObjectRef(c.first));
      b.Append(ObjectRef(c.second));
    }
    context.messages.Clear();
    FindOverlappingObjects(&a, &b, &key, &key, &hitsA, &hitsB);
    EXPECT_EQ(hitsA.Items().size(), c.hits) << c.label;
    EXPECT_EQ(hitsB.Items().size(), c.hits) << c.label;
    EXPECT_EQ(context.messages.Text(), c.failed ? "LIST::FindCollisions Error: Not enough memory.\r" : "")
        << c.label;
  }
}

// ---- the global commands ----

constexpr int32_t kListA = 0x18000001;
// Within these constants, objects of one class share the leading byte of their ID. The tests use
// IDs ending in 9, such as 0x10000009, for objects that do not exist, so those must not be given
// out here.
constexpr int32_t kListB = 0x18000002;
constexpr int32_t kHitsA = 0x18000003;
constexpr int32_t kHitsB = 0x18000004;
constexpr int32_t kKeyA = 0x1D000001;
constexpr int32_t kKeyB = 0x1D000002;
constexpr int32_t kRectangleA = 0x10000001;
constexpr int32_t kRectangleB = 0x10000002;
constexpr int32_t kPointA = 0x16000001;
constexpr int32_t kSprite = 0x12000001;
constexpr int32_t kTrack = 0x12000002;
constexpr int32_t kModeA = 0x14000001;
constexpr int32_t kMatrixA = 0x1A000001;
// This is no object ID but the place where a command puts its number, read back with Number.
constexpr int32_t kResult = 9;

// Runs the same geometry through the numbered commands, which name objects by ID. The sprite's
// image has no registration point here, so sprite 7 covers 100, 50 to 140, 70, unlike in the
// fixture above. The video track has no offset and covers 0, 0 to 160, 120.
class GeometryCommandsTest : public GeometryFixture {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    player::SpriteTrackMedia& sprites =
        *shown.AddTrack({kSpriteTrack, player::TrackKind::kSprite, {}, {}, std::nullopt}).Sprite();
    sprites.AddImage({40, 20, {}, {}});
    player::SpriteTrackMedia::Sprite sprite = SpriteAt(7, Translation(100, 50), 1);
    sprite.mode = host::GraphicsMode{36, 1, 2, 3};
    sprites.AddSprite(sprite);
    shown.AddTrack(VisualTrack(kVideoTrack, 160, 120));  // mode 64, colour 0,0,0
    // The movie is set before the commands below point the two targets at tracks and a sprite in
    // it.
    target.movie = &shown;
    Send(FourCC("W312"), {kSprite, kSpriteTrack});
    Send(FourCC("W315"), {kSprite, 7});
    Send(FourCC("W312"), {kTrack, kVideoTrack});
  }
  player::PlayerMovie shown;
};

TEST_F(GeometryCommandsTest, AreDisjoint) {
  Send(FourCC("W111"), {kRectangleA, 0, 0, 10, 10});
  Send(FourCC("W111"), {kRectangleB, 5, 5, 20, 20});
  // This is the last pixel of the sprite, whose far edges are 140 and 70. One step further right
  // or down it would be disjoint.
  Send(FourCC("W711"), {kPointA, 139, 69});
  const struct {
    int32_t a, b;
    float disjoint;
  } cases[] = {{kRectangleA, kRectangleB, 0}, {kRectangleA, kPointA, 1},  {kRectangleA, 0x10000009, 0},
               {kSprite, kPointA, 0},          {kSprite, kRectangleA, 1}, {kTrack, kRectangleB, 0}};
  // The command answers with 1 or 0 as a number. An ID without an object gives 0, just as a null
  // object makes ObjectsDisjoint answer false.
  for (const auto& c : cases) {
    Send(FourCC("W00T"), {c.a, c.b, kResult});
    EXPECT_EQ(Number(kResult), c.disjoint) << StorageTextOf(c.a) << " and " << StorageTextOf(c.b);
  }
}

TEST_F(GeometryCommandsTest, FindCollisionsMakesWhatIsMissing) {
  Send(FourCC("W111"), {kRectangleA, 100, 50, 120, 60});
  Send(FourCC("W91E"), {kListA, kSprite});
  Send(FourCC("W91E"), {kListA, kRectangleA});
  Send(FourCC("W91E"), {kListB, kRectangleA});
  Send(FourCC("W91E"), {kListB, kTrack});
  Send(FourCC("W00L"), {kListA, kListB, kKeyA, kKeyB, kHitsA, kHitsB});
  auto* hitsA = Find<PeloList>(kHitsA);
  auto* hitsB = Find<PeloList>(kHitsB);
  ASSERT_NE(hitsA, nullptr);
  ASSERT_NE(hitsB, nullptr);
  ASSERT_NE(Find<PeloText>(kKeyA), nullptr);
  ASSERT_EQ(hitsA->Items().size(), 4u);
  const PeloObject* sprite = Find<PeloTarget>(kSprite);
  const PeloObject* rectangle = Find<PeloRectangle>(kRectangleA);
  const PeloObject* track = Find<PeloTarget>(kTrack);
  const PeloObject* expectedA[] = {sprite, sprite, rectangle, rectangle};
  const PeloObject* expectedB[] = {rectangle, track, rectangle, track};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hitsA->Items()[i].Object(), expectedA[i]) << i;
    EXPECT_EQ(hitsB->Items()[i].Object(), expectedB[i]) << i;
  }
  // A parameter of another class stops the search; the hit lists are emptied all the same.
  Send(FourCC("W00L"), {kListA, kRectangleA, kKeyA, kKeyB, kHitsA, kHitsB});
  EXPECT_TRUE(hitsA->Items().empty());
  EXPECT_TRUE(hitsB->Items().empty());
}

TEST_F(GeometryCommandsTest, CopyAndConcatMatrices) {
  Send(FourCC("W111"), {kRectangleA, 10, 20, 90, 50});
  Send(FourCC("W00S"), {kRectangleA, kTrack});
  EXPECT_EQ(shown.FindTrack(kVideoTrack)->Matrix(),
            Elements(kFixedOne / 2, 0, 0, kFixedOne / 4, 10 * kFixedOne, 20 * kFixedOne));
  // The destination has not been made yet, so this copy has no effect.
  Send(FourCC("W00S"), {kTrack, kMatrixA});
  EXPECT_EQ(Find<PeloMatrix>(kMatrixA), nullptr);  // only looked up, never made
  Send(FourCC("WB16"), {kMatrixA});
  Send(FourCC("W00S"), {kSprite, kMatrixA});
  EXPECT_EQ(Find<PeloMatrix>(kMatrixA)->Elements(), Translation(100, 50));
  Send(FourCC("WB19"), {kMatrixA, 2.0f, 2.0f, 0, 0});
  // The matrix holds the translation (100, 50) scaled by 2 about the origin, so its offset is
  // (200, 100). Concatenating applies it first and the sprite's own (100, 50) after it, which
  // gives (300, 150). The other order would give (400, 200).
  Send(FourCC("W00Q"), {kMatrixA, kSprite});
  EXPECT_EQ(shown.FindTrack(kSpriteTrack)->Sprite()->SpriteMatrix(7),
            Elements(2 * kFixedOne, 0, 0, 2 * kFixedOne, 300 * kFixedOne, 150 * kFixedOne));
}

// The mode travels from the sprite to the drawing mode and from there to the track, so the second
// copy also shows that the first one was stored.
TEST_F(GeometryCommandsTest, CopyGraphicsMode) {
  Send(FourCC("W511"), {kModeA, 1, 2, 3, 4});
  Send(FourCC("W00R"), {kSprite, kModeA});
  EXPECT_EQ(StorageTextOf(kModeA), "<DrawingMode><Mode>36</Mode><Red>1</Red><Green>2</Green><Blue>3</Blue></DrawingMode>");
  Send(FourCC("W00R"), {kModeA, kTrack});
  EXPECT_EQ(shown.FindTrack(kVideoTrack)->GetMedia()->GetGraphicsMode(), (host::GraphicsMode{36, 1, 2, 3}));
  // Nothing to read: nothing written.
  Send(FourCC("W00R"), {kRectangleA, kModeA});
  Send(FourCC("W00R"), {0x14000009, kModeA});
  EXPECT_EQ(StorageTextOf(kModeA), "<DrawingMode><Mode>36</Mode><Red>1</Red><Green>2</Green><Blue>3</Blue></DrawingMode>");
}

}  // namespace
}  // namespace geometry_testing
}  // namespace pelo
