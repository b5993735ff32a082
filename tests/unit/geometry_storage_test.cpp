// The storage texts of the geometry classes: what SetFromString makes of a text, seen
// through the text the object then writes; fields in any order, missing, out of range or
// not numbers; and the object factory.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "component/object_factory.h"
#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"

namespace pelo::geometry_testing {
namespace {

// A text to read and the text the object must write afterwards. The two differ where fields are
// reordered, filled in, limited or ignored.
struct TextCase {
  const char* label;
  uint32_t typeCode;
  const char* read;
  const char* written;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.label; }

class GeometryStorageTextTest : public ::testing::TestWithParam<TextCase> {
 protected:
  ObjectContext context;
};

TEST_P(GeometryStorageTextTest, ReadsAndWrites) {
  const TextCase& c = GetParam();
  // The factory makes the object from its type code alone, so one test body serves all the classes
  // in the table.
  ObjectRef object = NewObjectOfType(c.typeCode, &context);
  ASSERT_TRUE(object);
  object->SetFromString(c.read);
  EXPECT_EQ(object->GetStorageText(), c.written);
  // What it writes reads back as itself.
  ObjectRef again = NewObjectOfType(c.typeCode, &context);
  again->SetFromString(object->GetStorageText());
  EXPECT_EQ(again->GetStorageText(), c.written);
  EXPECT_EQ(again->Compare(object.get()), 0);
}

constexpr uint32_t kPoint = PeloPoint::kTypeCode;
constexpr uint32_t kRectangle = PeloRectangle::kTypeCode;
// A vector's numbers become floats: 1e39 lies past the largest float and turns into inf, and
// -1e-50 is too small and turns into a zero that keeps its sign.
constexpr uint32_t kVector = PeloVector::kTypeCode;
// Elements a matrix text leaves out take the identity's values: 1 for aa and bb, 16384 for cc and
// 0 for the rest.
constexpr uint32_t kMatrix = PeloMatrix::kTypeCode;
constexpr uint32_t kDrawingMode = PeloDrawingMode::kTypeCode;

// Numbers out of range go to the nearest limit, 32 bits for a point and 16 for a rectangle: 70000
// reads as 32767, where the Set command would cut it to 4464. A number is read from the front,
// past spaces and a sign, up to what does not belong to it, so " +7 px" is 7 and "ten" is 0. Names
// of roots and fields are matched by case: Drawingmode is another root and left is an unknown
// field.
const TextCase kTextCases[] = {
    {"a point", kPoint, "<Point><Left>10</Left><Top>-4</Top></Point>", "<Point><Left>10</Left><Top>-4</Top></Point>"},
    {"a point of another root", kPoint, "<Rectangle><Left>10</Left><Top>-4</Top></Rectangle>",
     "<Point><Left>0</Left><Top>0</Top></Point>"},
    {"a point beyond 32 bits saturates", kPoint, "<Point><Left>99999999999</Left><Top>-99999999999</Top></Point>",
     "<Point><Left>2147483647</Left><Top>-2147483648</Top></Point>"},
    {"a point field that is no number", kPoint, "<Point><Left>ten</Left><Top> +7 px</Top></Point>",
     "<Point><Left>0</Left><Top>7</Top></Point>"},
    {"a rectangle with its fields in another order", kRectangle,
     "<Rectangle><Top>20</Top><Bottom>80</Bottom><Left>10</Left><Right>50</Right></Rectangle>",
     "<Rectangle><Left>10</Left><Right>50</Right><Top>20</Top><Bottom>80</Bottom></Rectangle>"},
    {"a rectangle beyond 16 bits saturates", kRectangle,
     "<Rectangle><Left>70000</Left><Right>-70000</Right><Bottom>32767</Bottom></Rectangle>",
     "<Rectangle><Left>32767</Left><Right>-32768</Right><Top>0</Top><Bottom>32767</Bottom></Rectangle>"},
    {"a rectangle's unknown fields are ignored", kRectangle,
     "<Rectangle><Width>5</Width><Left>1</Left><left>9</left></Rectangle>",
     "<Rectangle><Left>1</Left><Right>0</Right><Top>0</Top><Bottom>0</Bottom></Rectangle>"},
    {"a vector", kVector, "<Vector><Direction>12.5</Direction><Magnitude>3</Magnitude></Vector>",
     "<Vector><Direction>12.500000</Direction><Magnitude>3.000000</Magnitude></Vector>"},
    {"a vector beyond floats", kVector, "<Vector><Direction>1e39</Direction><Magnitude>-1e-50</Magnitude></Vector>",
     "<Vector><Direction>inf</Direction><Magnitude>-0.000000</Magnitude></Vector>"},
    {"a matrix reads its elements as numbers", kMatrix,
     "<Matrix><ca>10.5</ca><cb>-20</cb><cc>16384</cc><aa>2</aa></Matrix>",
     "<Matrix><aa>2.000000</aa><ab>0.000000</ab><ac>0.000000</ac><ba>0.000000</ba><bb>1.000000</bb>"
     "<bc>0.000000</bc><ca>10.500000</ca><cb>-20.000000</cb><cc>16384.000000</cc></Matrix>"},
    {"a matrix of another root is the identity", kMatrix, "<Point><aa>2</aa></Point>",
     "<Matrix><aa>1.000000</aa><ab>0.000000</ab><ac>0.000000</ac><ba>0.000000</ba><bb>1.000000</bb>"
     "<bc>0.000000</bc><ca>0.000000</ca><cb>0.000000</cb><cc>16384.000000</cc></Matrix>"},
    {"a matrix's smallest elements survive six decimals", kMatrix,
     "<Matrix><aa>0.000015</aa><ab>0.000076</ab><ba>-0.000031</ba><bb>32767.999985</bb></Matrix>",
     "<Matrix><aa>0.000015</aa><ab>0.000076</ab><ac>0.000000</ac><ba>-0.000031</ba><bb>32768.000000</bb>"
     "<bc>0.000000</bc><ca>0.000000</ca><cb>0.000000</cb><cc>16384.000000</cc></Matrix>"},
    {"a drawing mode", kDrawingMode, "<DrawingMode><Blue>3</Blue><Mode>64</Mode></DrawingMode>",
     "<DrawingMode><Mode>64</Mode><Red>0</Red><Green>0</Green><Blue>3</Blue></DrawingMode>"},
    {"a drawing mode of another root", kDrawingMode, "<Drawingmode><Mode>64</Mode></Drawingmode>",
     "<DrawingMode><Mode>0</Mode><Red>0</Red><Green>0</Green><Blue>0</Blue></DrawingMode>"},
};
INSTANTIATE_TEST_SUITE_P(Geometry, GeometryStorageTextTest, ::testing::ValuesIn(kTextCases));

// Here the class is not given: the factory has to find it from the text's root element, even when
// that element is empty.
TEST(GeometryStorageTest, TheFactoryMakesEveryGeometryClass) {
  ObjectContext context;
  const struct {
    const char* text;
    uint32_t typeCode;
  } cases[] = {
      {"<Point><Left>1</Left></Point>", PeloPoint::kTypeCode},
      {"<Rectangle></Rectangle>", PeloRectangle::kTypeCode},
      {"<Region><Data>000a0002000100040003</Data></Region>", PeloRegion::kTypeCode},
      {"<Vector></Vector>", PeloVector::kTypeCode},
      {"<Matrix></Matrix>", PeloMatrix::kTypeCode},
      {"<DrawingMode></DrawingMode>", PeloDrawingMode::kTypeCode},
  };
  for (const auto& c : cases) {
    ObjectRef object = CreateObjectFromString(c.text, &context);
    ASSERT_TRUE(object) << c.text;
    EXPECT_EQ(object->GetTypeCode(), c.typeCode);
    // The returned reference is the only one, so the object goes away with it.
    EXPECT_EQ(object->ReferenceCount(), 1);
  }
  // The factory must also pass the text on to the new object. The data lists top 2, left 1, bottom
  // 4 and right 3, which is LTRB(1, 2, 3, 4).
  ObjectRef region = CreateObjectFromString(cases[2].text, &context);
  EXPECT_TRUE(platform::EqualRgn(As<PeloRegion>(region.get())->Shape(), platform::Region(LTRB(1, 2, 3, 4))));
}

// Clones are of the same class and value, with a count of their own.
TEST(GeometryStorageTest, ClonesAreEqualAndIndependent) {
  ObjectContext context;
  PeloPoint point(&context);
  // Each object is given a value other than its default, so a clone that was merely a new object
  // of the class would fail the comparison.
  point.SetLeft(3);
  PeloRectangle rectangle(&context);
  rectangle.SetBounds(LTRB(1, 2, 3, 4));
  PeloRegion region(&context);
  // The same area as the rectangle above, on purpose: the two must still compare as different,
  // because Compare also looks at the class.
  ASSERT_TRUE(region.SetShape(platform::Region(LTRB(1, 2, 3, 4))));
  PeloVector vector(&context);
  vector.Set(10, 2);
  PeloMatrix matrix(&context);
  matrix.Offset(3, 4);
  PeloDrawingMode mode(&context);
  mode.Set(1, 2, 3, 4);
  const PeloObject* objects[] = {&point, &rectangle, &region, &vector, &matrix, &mode};
  for (const PeloObject* object : objects) {
    ObjectRef clone = object->Clone();
    EXPECT_EQ(clone->ReferenceCount(), 1);
    EXPECT_NE(clone.get(), object);
    EXPECT_EQ(clone->Compare(object), 0) << object->GetTypeName();
    EXPECT_EQ(clone->GetStorageText(), object->GetStorageText());
    // The clone is held against the five other objects too, so Compare is tried across each pair
    // of classes in both directions.
    for (const PeloObject* other : objects) {
      if (other != object) {
        EXPECT_NE(clone->Compare(other), 0) << object->GetTypeName() << " " << other->GetTypeName();
      }
    }
  }
  const uint64_t before = context.MemoryInUse();
  {
    // The clone lives only within these braces. While it does, the context is charged for the
    // object and for a shape of its own, and releasing it must bring the figure back exactly.
    ObjectRef clone = region.Clone();
    EXPECT_EQ(context.MemoryInUse(),
              before + ObjectCost<PeloRegion>() + static_cast<const PeloRegion&>(*clone).Shape().HeapBytes());
  }
  EXPECT_EQ(context.MemoryInUse(), before);
}

}  // namespace
}  // namespace pelo::geometry_testing
