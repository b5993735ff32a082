// PeloRegion through its commands: the set operations with other objects' regions, the
// flattened data of its storage text and what reading that data refuses, the memory
// budget.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "collections/list.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry_test_support.h"
#include "objects/storage_text.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::Parameter;
using platform::Region;

constexpr int32_t kRegion = 0x19000001;
constexpr int32_t kOtherRegion = 0x19000002;
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kPoint = 0x16000001;
// Never created here; commands that name it find no object.
constexpr int32_t kMissing = 0x10000009;
constexpr int32_t kResult = 9;

// Builds an expected shape by adding the rectangles one at a time, so overlapping ones count once
// and an empty list gives the empty region. EXPECT is used because ASSERT would need a function
// that returns nothing.
Region Of(std::initializer_list<Rect> rects) {
  Region region;
  for (const Rect& rect : rects) EXPECT_TRUE(platform::UnionRgn(region, Region(rect), region));
  return region;
}

// The storage text as it should be, made from the platform's flattened bytes without going through
// PeloRegion, so the two can be checked against each other.
std::string TextOf(const Region& region) {
  const std::vector<uint8_t> data = platform::RgnToHandle(region);
  return "<Region><Data>" + EncodeHex(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) +
         "</Data></Region>";
}

struct Step {
  uint32_t code;
  std::vector<Parameter> parameters;
};

// The rectangle is kept apart from the steps because most operations take it as their second
// operand; the test puts it in place before the first step.
struct RegionCase {
  const char* label;
  Rect rectangle;  // what the rectangle object holds
  std::vector<Step> steps;
  Region expected;
};

std::ostream& operator<<(std::ostream& out, const RegionCase& c) { return out << c.label; }

class RegionCommandTest : public GeometryFixture, public ::testing::WithParamInterface<RegionCase> {};

// Every case starts from two rectangles, (0, 0)-(10, 10) and (20, 20)-(30, 25), and a point
// at (3, 4).
TEST_P(RegionCommandTest, LeavesTheRegionAs) {
  const RegionCase& c = GetParam();
  Send(FourCC("W111"), {kRectangle, 0, 0, 10, 10});
  Send(FourCC("WA14"), {kRegion, kRectangle});
  Send(FourCC("W111"), {kRectangle, 20, 20, 30, 25});
  Send(FourCC("WA14"), {kRegion, kRectangle});
  // The rectangle object built both parts of the region and is now free to become the case's
  // operand. The region keeps its parts, whatever the rectangle does next.
  Send(FourCC("W111"), {kRectangle, c.rectangle.left, c.rectangle.top, c.rectangle.right, c.rectangle.bottom});
  Send(FourCC("W711"), {kPoint, 3, 4});
  SetMessageLevel(1);
  for (const Step& step : c.steps) Send(step.code, step.parameters);
  // No case expects a message: an operand that does not exist is taken as an empty region,
  // silently, where a rectangle's InterSect and Union report it.
  EXPECT_EQ(ShownText(), "");
  ASSERT_NE(Find<PeloRegion>(kRegion), nullptr);
  // Shapes are compared as regions; the texts are written out only when they differ.
  EXPECT_TRUE(platform::EqualRgn(Find<PeloRegion>(kRegion)->Shape(), c.expected))
      << StorageTextOf(kRegion) << "\n" << TextOf(c.expected);
  // The emptiness command has to agree with the expected shape in each case as well.
  Send(FourCC("WA16"), {kRegion, kResult});
  EXPECT_EQ(Number(kResult), platform::EmptyRgn(c.expected) ? 1.0f : 0.0f);
}

// These two must stay above the table. Objects in one file are initialized in the order of their
// definitions, and the table's entries are built from them.
const Rect kFirst = LTRB(0, 0, 10, 10);
// Only 5 high, so an inset of 2 from above and below leaves the single row from 22 to 23.
const Rect kSecond = LTRB(20, 20, 30, 25);

// Offsets use the low 16 bits, so 65537 moves by 1, and what leaves the plane is cut off. Moving
// right by 32760 cuts the first rectangle at 32767, and the second, now starting at 32780, is
// gone. The left edge takes two moves, -20 and -32750, as their sum of -32770 does not fit in 16
// bits. The first rectangle then spans -32770 to -32760 and keeps what lies from -32768 on.
const RegionCase kRegionCases[] = {
    {"the two rectangles", LTRB(0, 0, 0, 0), {}, Of({kFirst, kSecond})},
    {"Offset by the low 16 bits", LTRB(0, 0, 0, 0), {{FourCC("WA11"), {kRegion, 65537, -2}}},
     Of({LTRB(1, -2, 11, 8), LTRB(21, 18, 31, 23)})},
    // Moved past an edge of the plane, the part that lands on it stays and the rest goes.
    {"Offset past the right edge", LTRB(0, 0, 0, 0), {{FourCC("WA11"), {kRegion, 32760, 0}}},
     Region(LTRB(32760, 0, 32767, 10))},
    {"Offset past the bottom edge", LTRB(0, 0, 0, 0), {{FourCC("WA11"), {kRegion, 3, 32760}}},
     Region(LTRB(3, 32760, 13, 32767))},
    {"Offset past the left edge", LTRB(0, 0, 0, 0),
     {{FourCC("WA11"), {kRegion, -20, 0}}, {FourCC("WA11"), {kRegion, -32750, 0}}},
     Of({LTRB(-32768, 0, -32760, 10), LTRB(-32750, 20, -32740, 25)})},
    {"Offset past the top edge", LTRB(0, 0, 0, 0),
     {{FourCC("WA11"), {kRegion, 0, -20}}, {FourCC("WA11"), {kRegion, 0, -32750}}},
     Of({LTRB(0, -32768, 10, -32760), LTRB(20, -32750, 30, -32745)})},
    {"Offset past the right and bottom edges", LTRB(0, 0, 0, 0), {{FourCC("WA11"), {kRegion, 32760, 32760}}},
     Region(LTRB(32760, 32760, 32767, 32767))},
    {"Offset past the right and top edges", LTRB(0, 0, 0, 0),
     {{FourCC("WA11"), {kRegion, 0, -20}}, {FourCC("WA11"), {kRegion, 32760, -32750}}},
     Region(LTRB(32760, -32768, 32767, -32760))},
    {"Offset wholly off the plane", LTRB(0, 0, 0, 0), {{FourCC("WA11"), {kRegion, -32768, 32767}}}, Region()},
    {"Inset shrinks every part", LTRB(0, 0, 0, 0), {{FourCC("WA12"), {kRegion, 1, 2}}},
     Of({LTRB(1, 2, 9, 8), LTRB(21, 22, 29, 23)})},
    {"InterSect with a rectangle across both", LTRB(5, 5, 25, 22), {{FourCC("WA13"), {kRegion, kRectangle}}},
     Of({LTRB(5, 5, 10, 10), LTRB(20, 20, 25, 22)})},
    {"InterSect with a rectangle apart empties", LTRB(11, 11, 19, 19), {{FourCC("WA13"), {kRegion, kRectangle}}},
     Region()},
    {"InterSect without an object empties", LTRB(0, 0, 0, 0), {{FourCC("WA13"), {kRegion, kMissing}}}, Region()},
    {"Union with a point adds its pixel", LTRB(0, 0, 0, 0), {{FourCC("WA14"), {kRegion, kPoint}}},
     Of({kFirst, kSecond})},
    {"Union with a point outside", LTRB(0, 0, 0, 0),
     {{FourCC("W711"), {kPoint, 15, 15}}, {FourCC("WA14"), {kRegion, kPoint}}},
     Of({kFirst, kSecond, LTRB(15, 15, 16, 16)})},
    {"Union without an object changes nothing", LTRB(0, 0, 0, 0), {{FourCC("WA14"), {kRegion, kMissing}}},
     Of({kFirst, kSecond})},
    {"Difference cuts a hole", LTRB(2, 2, 4, 4), {{FourCC("WA17"), {kRegion, kRectangle}}},
     [] {
       // The lambda is called on the spot while the table is built. It cuts the hole directly,
       // where Of can only add and would need the ring spelled out in strips.
       Region holed;
       EXPECT_TRUE(platform::DiffRgn(Of({kFirst, kSecond}), Region(LTRB(2, 2, 4, 4)), holed));
       return holed;
     }()},
    {"XOR with an overlapping rectangle", LTRB(5, 0, 15, 10), {{FourCC("WA19"), {kRegion, kRectangle}}},
     Of({LTRB(0, 0, 5, 10), LTRB(10, 0, 15, 10), kSecond})},
    {"XOR with itself empties", LTRB(0, 0, 0, 0), {{FourCC("WA19"), {kRegion, kRegion}}}, Region()},
    {"Clear", LTRB(0, 0, 0, 0), {{FourCC("WA18"), {kRegion}}}, Region()},
    {"SetFromObject of a rectangle", LTRB(1, 2, 3, 4), {{FourCC("WA01"), {kRegion, kRectangle}}},
     Region(LTRB(1, 2, 3, 4))},
    {"SetFromObject of a point is its pixel", LTRB(0, 0, 0, 0), {{FourCC("WA01"), {kRegion, kPoint}}},
     Region(LTRB(3, 4, 4, 5))},
    {"SetFromObject without an object empties", LTRB(0, 0, 0, 0), {{FourCC("WA01"), {kRegion, kMissing}}},
     Region()},
};
INSTANTIATE_TEST_SUITE_P(Region, RegionCommandTest, ::testing::ValuesIn(kRegionCases));

TEST_F(GeometryFixture, RegionEqualityAndStorage) {
  // This command is the first to name the region, so it answers for a new object.
  Send(FourCC("WA16"), {kRegion, kResult});
  EXPECT_EQ(Number(kResult), 1.0f);  // new and empty
  EXPECT_EQ(StorageTextOf(kRegion), "<Region><Data>000a0000000000000000</Data></Region>");
  Send(FourCC("W111"), {kRectangle, 1, 2, 3, 4});
  Send(FourCC("WA01"), {kRegion, kRectangle});
  // Size 10, then top 2, left 1, bottom 4, right 3.
  EXPECT_EQ(StorageTextOf(kRegion), "<Region><Data>000a0002000100040003</Data></Region>");
  // Equality accepts another class of object and compares the areas. A missing object covers
  // nothing, which differs from this region because the region has an area.
  Send(FourCC("WA15"), {kRegion, kRectangle, kResult});
  EXPECT_EQ(Number(kResult), 1.0f);
  Send(FourCC("WA15"), {kRegion, kMissing, kResult});
  EXPECT_EQ(Number(kResult), 0.0f);
  // The command gives the length of the flattened data in bytes: for a single rectangle that is
  // the 2-byte size and four 2-byte bounds, 10 in all.
  Send(FourCC("WA05"), {kRegion, kResult});
  EXPECT_EQ(Number(kResult), 10.0f);
  // This second rectangle lies apart from the first, so bounds alone no longer describe the shape
  // and the data grows past 10 bytes.
  Send(FourCC("W111"), {kRectangle, 5, 5, 8, 8});
  Send(FourCC("WA14"), {kRegion, kRectangle});
  Send(FourCC("WA05"), {kRegion, kResult});
  EXPECT_EQ(Number(kResult), static_cast<float>(platform::RgnToHandle(Find<PeloRegion>(kRegion)->Shape()).size()));
  EXPECT_GT(Number(kResult), 10.0f);
  // Region objects compare by their regions.
  Send(FourCC("WA01"), {kOtherRegion, kRegion});
  EXPECT_EQ(Find<PeloRegion>(kRegion)->Compare(Find<PeloRegion>(kOtherRegion)), 0);
  // Moving the copy must leave the original where it was; if they shared one shape, the two would
  // still compare equal.
  Send(FourCC("WA11"), {kOtherRegion, 1, 0});
  EXPECT_NE(Find<PeloRegion>(kRegion)->Compare(Find<PeloRegion>(kOtherRegion)), 0);
  // Compare also takes an object of another class and must not answer 0 for it here.
  EXPECT_NE(Find<PeloRegion>(kRegion)->Compare(Find<PeloRectangle>(kRectangle)), 0);
}

// Works on a region object directly, without commands. The context comes first because the region
// holds its address: members are built in this order and destroyed in reverse.
class RegionTextTest : public ::testing::Test {
 protected:
  ObjectContext context;
  PeloRegion region{&context};
};

TEST_F(RegionTextTest, ReadsBackWhatItWrites) {
  Region holed;
  ASSERT_TRUE(platform::DiffRgn(Region(LTRB(-100, -50, 300, 200)), Region(LTRB(0, 0, 10, 10)), holed));
  // The shapes cover the empty region, the full 16-bit plane, a hole with negative bounds, and
  // separate parts whose rows interleave: the last one spans rows 0 to 9 beside the others.
  Region shapes[] = {Region(), Region(LTRB(-32768, -32768, 32767, 32767)), holed,
                     Of({LTRB(0, 0, 1, 1), LTRB(2, 2, 3, 3), LTRB(4, 0, 5, 9)})};
  for (const Region& shape : shapes) {
    ASSERT_TRUE(region.SetShape(shape));
    const std::string text = region.GetStorageText();
    EXPECT_EQ(text, TextOf(shape));
    // Reading goes into a fresh object, so nothing of the shape can be left over from the one that
    // wrote the text.
    PeloRegion read(&context);
    read.SetFromString(text);
    EXPECT_TRUE(platform::EqualRgn(read.Shape(), shape)) << text;
    EXPECT_EQ(read.GetStorageText(), text);
  }
}

// Data that is not what a region writes leaves the region empty and says why.
TEST_F(RegionTextTest, RefusesDataThatIsNotARegion) {
  context.messageReportLevel = 1;
  // Each text trips one check, and the reason must name that check. Hexadecimal means pairs of
  // lower-case digits: a capital A or an odd digit is refused. A size of 000b claims 11 bytes
  // where 10 follow, and top and bottom both at 2 enclose nothing although the bounds are not
  // zero.
  const struct {
    const char* data;
    const char* reason;
  } cases[] = {
      {"000a00020001000400zz", "not hexadecimal"},
      {"000A0002000100040003", "not hexadecimal"},
      {"000a000200010004000", "not hexadecimal"},
      {"", "shorter than its header"},
      {"000a0002000100", "shorter than its header"},
      {"000b0002000100040003", "its size is not its length"},
      {"000a0002000100020003", "empty bounds that are not zero"},
      // A scan line at v 0 and nothing after it.
      {"000c00000000000200020000", "it ends inside its scan lines"},
      // Scan lines at v 1 and then v 0, each from h 0 to h 2.
      {"001c0000000000020002"
       "0001000000027fff"
       "0000000000027fff"
       "7fff",
       "scan lines out of order"},
  };
  for (const auto& c : cases) {
    // The region is filled again before each text, so finding it empty afterwards shows that the
    // failed read cleared it.
    ASSERT_TRUE(region.SetShape(Region(LTRB(0, 0, 5, 5))));
    context.messages.Clear();
    region.SetFromString(std::string("<Region><Data>") + c.data + "</Data></Region>");
    EXPECT_TRUE(platform::EmptyRgn(region.Shape())) << c.data;
    EXPECT_EQ(context.messages.Text(),
              std::string("REGION::SetFromString Error: Invalid region data (") + c.reason + ").\r")
        << c.data;
  }
  context.messages.Clear();
  // A text with another root is not treated as damaged region data, so no error is reported even
  // though its data would be valid.
  region.SetFromString("<Rectangle><Data>000a0002000100040003</Data></Rectangle>");
  EXPECT_TRUE(platform::EmptyRgn(region.Shape()));
  EXPECT_EQ(context.messages.Text(), "");
}

TEST_F(RegionTextTest, KeepsWithinTheMemoryBudget) {
  std::vector<Rect> columns;
  Region many;
  // Columns one pixel wide with gaps of one cannot merge, so the region really holds 2000
  // rectangles.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(platform::UnionRgn(many, Region(LTRB(2 * i, 0, 2 * i + 1, 5)), many));
  const std::string text = TextOf(many);
  context.messageReportLevel = 1;
  // A thousand bytes more than is in use now cannot hold 2000 rectangles, so reading has to fail
  // on memory although the data is valid.
  context.memoryBudget = context.MemoryInUse() + 1000;
  region.SetFromString(text);
  EXPECT_TRUE(platform::EmptyRgn(region.Shape()));
  EXPECT_EQ(context.messages.Text(), "REGION::SetFromString Error: Not enough memory.\r");

  context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
  // Taken while the region is empty, so the difference below is the cost of its shape alone, which
  // must equal HeapBytes exactly.
  const uint64_t before = context.MemoryInUse();
  region.SetFromString(text);
  EXPECT_TRUE(platform::EqualRgn(region.Shape(), many));
  EXPECT_EQ(context.MemoryInUse() - before, region.Shape().HeapBytes());
  EXPECT_GE(region.Shape().HeapBytes(), uint64_t{2000} * sizeof(Rect));
  // A set operation whose result would not fit leaves the region as it was.
  PeloRegion other(&context);
  // The strip lies at row 10, below the columns' rows 0 to 4, so the XOR removes nothing and has
  // to add one rectangle.
  ASSERT_TRUE(other.SetShape(Region(LTRB(0, 10, 4001, 11))));
  context.memoryBudget = context.MemoryInUse() + sizeof(Rect) - 1;  // one rectangle more does not fit
  context.messages.Clear();
  region.XOR(&other);
  EXPECT_EQ(context.messages.Text(), "REGION::XOR Error: Not enough memory.\r");
  EXPECT_TRUE(platform::EqualRgn(region.Shape(), many));
  // Clearing gives the shape's memory back to the context, so only the strip held by the other
  // region remains on top of the earlier figure.
  region.Clear();
  EXPECT_EQ(context.MemoryInUse(), before + other.Shape().HeapBytes());
}

// A list that holds one large region many times is copied within the work budget: a
// copy that would pass it fails whole, as one holding a text many times does.
TEST_F(RegionTextTest, CopiesOfALargeRegionSpendFromTheWorkBudget) {
  Region many;
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(platform::UnionRgn(many, Region(LTRB(2 * i, 0, 2 * i + 1, 5)), many));
  // The list receives a hundred references to this one object, so the source is cheap in memory;
  // it is the copy that pays for a shape per item.
  ObjectRef shape(new PeloRegion(&context));
  ASSERT_TRUE(static_cast<PeloRegion&>(*shape).SetShape(many));
  ObjectRef source(new PeloList(&context));
  for (int i = 0; i < 100; ++i) static_cast<PeloList&>(*source).Append(shape);
  ObjectRef copy(new PeloList(&context));
  auto& destination = static_cast<PeloList&>(*copy);
  context.messageReportLevel = 1;

  // Room for the list's slots and objects, and for 60 of the 100 shapes.
  const uint64_t shapeBytes = static_cast<const PeloRegion&>(*shape).Shape().HeapBytes();
  // Copying 61 shapes already passes this, so the copy cannot finish. It would fit if the items
  // went on sharing one shape.
  context.memoryBudget = context.MemoryInUse() + 100 * (sizeof(PeloObject*) + ObjectCost<PeloRegion>()) + 60 * shapeBytes;
  destination.SetFromObject(source.get());
  // The items copied before the budget ran out are dropped again; no partial list stays behind.
  EXPECT_TRUE(destination.Items().empty());
  EXPECT_EQ(context.messages.Text(), "LIST::SetFromObject Error: Not enough memory.\r");

  context.messages.Clear();
  context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
  // The same destination is used again, so the failure must have left it usable.
  destination.SetFromObject(source.get());
  ASSERT_EQ(destination.Items().size(), 100u);
  // The last item is the one a copy that gave up early would lack; the size was asserted first, so
  // the index is in range.
  EXPECT_TRUE(platform::EqualRgn(static_cast<const PeloRegion*>(destination.Items()[99].Object())->Shape(), many));
  EXPECT_EQ(context.messages.Text(), "");
}

}  // namespace
}  // namespace pelo::geometry_testing
