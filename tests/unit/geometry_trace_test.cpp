// Every traced method of the geometry classes, run through its command at message level 4:
// it announces itself under its own name with the object's state, and writes the "Out: "
// state only when it counts as changing the object. Field getters and setters trace
// nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "geometry_test_support.h"
#include "trace_expectation.h"

namespace pelo::geometry_testing {
namespace {

using component_testing::ExpectMethodTrace;
using component_testing::Parameter;
using component_testing::TraceCase;

// Sends one command per table row to an object at message level 4 and checks the text shown
// against the method's name, the state before, the state after and whether the method counts as a
// change. SetUp builds the objects and saves six of them as cookies before it raises the level, so
// that a row starts from known values and an empty message text. The tables, one per class, all
// feed a single parameterised test. The last test does without commands and calls SetFromString on
// objects it makes itself.
constexpr int32_t kPoint = 0x16000001;
constexpr int32_t kPoint2 = 0x16000002;
constexpr int32_t kPoint3 = 0x16000003;
constexpr int32_t kPoint4 = 0x16000004;
// The high byte of an ID goes with the class of the object: 0x10 for a rectangle, 0x16 for the
// points above. SetUp picks its save command by the class it gets from the ID, so a constant with
// the wrong high byte would get the command of another class.
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kRegion = 0x19000001;
constexpr int32_t kVector = 0x13000001;
constexpr int32_t kVector2 = 0x13000002;
constexpr int32_t kMatrix = 0x1A000001;
constexpr int32_t kMode = 0x14000001;
constexpr int32_t kMode2 = 0x14000002;
// The result variable that getters and comparisons write to; GetTranslation takes the next one,
// 10, as well.
constexpr int32_t kResult = 9;

// GeometryFixture is a googletest fixture already, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base class.
class GeometryTraceTest : public GeometryFixture, public ::testing::WithParamInterface<TraceCase> {
 protected:
  void SetUp() override {
    GeometryFixture::SetUp();
    // Set ahead of the save commands at the end of SetUp, which need a store to write to.
    Context().cookieStore = &cookies;
    Send(FourCC("W711"), {kPoint, 3, 4});
    // The line from 3, 4 to this point crosses the one from 0, 10 to 10, 0 near 4.6, 5.4, between
    // the ends of both, so SetFromIntersectingPoint has a crossing to find.
    Send(FourCC("W711"), {kPoint2, 10, 10});
    Send(FourCC("W711"), {kPoint3, 0, 10});
    Send(FourCC("W711"), {kPoint4, 10, 0});
    Send(FourCC("W111"), {kRectangle, 0, 0, 20, 10});
    // A union with a region that has no shape yet: it starts the region off with the area of the
    // rectangle.
    Send(FourCC("WA14"), {kRegion, kRectangle});
    Send(FourCC("WF11"), {kVector, 90.0f, 2.0f});
    Send(FourCC("WF11"), {kVector2, 0.0f, 1.0f});
    // An offset of a new matrix makes it a translation by 1, 2, which can be inverted, as the
    // Inverse row needs.
    Send(FourCC("WB13"), {kMatrix, 1, 2});
    Send(FourCC("W511"), {kMode, 1, 100, 200, 300});
    Send(FourCC("W511"), {kMode2, 2, 1000, 2000, 3000});
    // Saves one object of each class under the names that the SetFromCookie rows read back. The
    // save command differs by class, so the class code of the ID selects it. The last branch takes
    // whatever is left, which in this list is the drawing mode; an ID of a further class would
    // need a branch of its own.
    for (int32_t id : {kPoint, kRectangle, kRegion, kVector, kMatrix, kMode})
      Send(TypeCodeOfID(id) == FourCC("Wpnt")   ? FourCC("W703")
           : TypeCodeOfID(id) == FourCC("Wrct") ? FourCC("W103")
           : TypeCodeOfID(id) == FourCC("Wrgn") ? FourCC("WA03")
           : TypeCodeOfID(id) == FourCC("Wvtr") ? FourCC("WF03")
           : TypeCodeOfID(id) == FourCC("Wmtx") ? FourCC("WB03")
                                                 : FourCC("W503"),
           {id, std::string("app"), std::string("saved")});
    SetMessageLevel(4);
    // Comes last, so that the text a test sees is from its own command and not from the set-up.
    controller.shown.clear();
  }

  // Held by the fixture because the context is given only its address.
  component_testing::RecordingCookieStore cookies;
};

TEST_P(GeometryTraceTest, AnnouncesItselfAndReportsWhetherItChanged) {
  const TraceCase& c = GetParam();
  // Has to be read before Send, since afterwards the old state is gone.
  const std::string before = StorageTextOf(c.object);
  Send(c.code, c.parameters);
  // Copied before the state is read again, so that the reading cannot add to the text under test.
  const std::string shown = ShownText();
  // The last argument is about the method, not about the two states. SetFromCookie loads what
  // SetUp has just saved, so before and after should agree, and its row still expects a change.
  ExpectMethodTrace(shown, c.entry, before, StorageTextOf(c.object), c.changes);
}

// Objects at namespace scope are initialised in the order of their definitions within a source
// file, so these strings have to stand above the tables that read them.
const std::string kApp = "app";
const std::string kSaved = "saved";

// A row holds a label, the command code, the parameters with the target first, the object whose
// state is read, the expected name and whether the method counts as a change. A null name stands
// for a method that traces nothing, and the last field is then false even for a setter such as
// SetLeft. In SetFromPointAlongLine and SetFromIntersectingPoint the target kPoint is also an end
// of the line, so the result overwrites one of the inputs.
const TraceCase kPointCases[] = {
    {"Set", FourCC("W711"), {kPoint, 1, 2}, kPoint, "POINT::Set", true},
    {"SetFromPointAlongLine", FourCC("W712"), {kPoint, kPoint, kPoint2, 1}, kPoint, "POINT::SetFromPointAlongLine",
     true},
    {"SetFromIntersectingPoint", FourCC("W713"), {kPoint, kPoint, kPoint2, kPoint3, kPoint4}, kPoint,
     "POINT::SetFromIntersectingPoint", true},
    {"IsEqualTo", FourCC("W714"), {kPoint, kPoint2, kResult}, kPoint, "POINT::IsEqualTo", false},
    {"Offset", FourCC("W715"), {kPoint, 1, 1}, kPoint, "POINT::Offset", true},
    {"GetLeft", FourCC("W716"), {kPoint, kResult}, kPoint, nullptr, false},
    {"GetTop", FourCC("W717"), {kPoint, kResult}, kPoint, nullptr, false},
    {"SetLeft", FourCC("W718"), {kPoint, 5}, kPoint, nullptr, false},
    {"SetTop", FourCC("W719"), {kPoint, 5}, kPoint, nullptr, false},
    {"SetFromObject", FourCC("W701"), {kPoint, kRectangle}, kPoint, "POINT::SetFromObject", true},
    {"SetFromCookie", FourCC("W702"), {kPoint, kApp, kSaved}, kPoint, "POINT::SetFromCookie", true},
    {"GetStorage", FourCC("W705"), {kPoint, kResult}, kPoint, "POINT::GetStorage", false},
};
// Each table needs a prefix of its own, which becomes part of the test name. The number at the end
// of that name is the row, counted from 0.
INSTANTIATE_TEST_SUITE_P(Point, GeometryTraceTest, ::testing::ValuesIn(kPointCases));

// The last character of a code counts the methods and runs on through ASCII after 9, as colon,
// semicolon and so on up to B for the eighteenth, SetBottom. InterSect meets a region of the same
// area, so the rectangle keeps its value and the method still counts as a change.
const TraceCase kRectangleCases[] = {
    {"Set", FourCC("W111"), {kRectangle, 1, 2, 3, 4}, kRectangle, "RECTANGLE::Set", true},
    {"SetFromObjects", FourCC("W112"), {kRectangle, kPoint, kRegion}, kRectangle, "RECTANGLE::SetFromObjects", true},
    {"SetFromMainMonitorSize", FourCC("W113"), {kRectangle}, kRectangle, "RECTANGLE::SetFromMainMonitorSize", true},
    {"SetFromWindowSize", FourCC("W114"), {kRectangle}, kRectangle, "RECTANGLE::SetFromWindowSize", true},
    {"Offset", FourCC("W115"), {kRectangle, 1, 2}, kRectangle, "RECTANGLE::Offset", true},
    {"Inset", FourCC("W116"), {kRectangle, 1, 2}, kRectangle, "RECTANGLE::Inset", true},
    {"InterSect", FourCC("W117"), {kRectangle, kRegion}, kRectangle, "RECTANGLE::InterSect", true},
    {"Union", FourCC("W118"), {kRectangle, kPoint}, kRectangle, "RECTANGLE::Union", true},
    {"IsEqualTo", FourCC("W119"), {kRectangle, kRegion, kResult}, kRectangle, "RECTANGLE::IsEqualTo", false},
    {"IsEmpty", FourCC("W11:"), {kRectangle, kResult}, kRectangle, "RECTANGLE::IsEmpty", false},
    {"GetLeft", FourCC("W11;"), {kRectangle, kResult}, kRectangle, nullptr, false},
    {"GetTop", FourCC("W11<"), {kRectangle, kResult}, kRectangle, nullptr, false},
    {"GetRight", FourCC("W11="), {kRectangle, kResult}, kRectangle, nullptr, false},
    {"GetBottom", FourCC("W11>"), {kRectangle, kResult}, kRectangle, nullptr, false},
    {"SetLeft", FourCC("W11?"), {kRectangle, 1}, kRectangle, nullptr, false},
    {"SetTop", FourCC("W11@"), {kRectangle, 1}, kRectangle, nullptr, false},
    {"SetRight", FourCC("W11A"), {kRectangle, 1}, kRectangle, nullptr, false},
    {"SetBottom", FourCC("W11B"), {kRectangle, 1}, kRectangle, nullptr, false},
    {"SetFromObject", FourCC("W101"), {kRectangle, kPoint}, kRectangle, "RECTANGLE::SetFromObject", true},
    {"SetFromCookie", FourCC("W102"), {kRectangle, kApp, kSaved}, kRectangle, "RECTANGLE::SetFromCookie", true},
    {"GetStorage", FourCC("W105"), {kRectangle, kResult}, kRectangle, "RECTANGLE::GetStorage", false},
};
INSTANTIATE_TEST_SUITE_P(Rectangle, GeometryTraceTest, ::testing::ValuesIn(kRectangleCases));

// A region has no field getters or setters, so each row here expects a name. The results of
// IsEqualTo and IsEmpty go to the variable, and those rows expect no "Out: " state.
const TraceCase kRegionCases[] = {
    {"Offset", FourCC("WA11"), {kRegion, 1, 2}, kRegion, "REGION::Offset", true},
    {"Inset", FourCC("WA12"), {kRegion, 1, 2}, kRegion, "REGION::Inset", true},
    {"InterSect", FourCC("WA13"), {kRegion, kPoint}, kRegion, "REGION::InterSect", true},
    {"Union", FourCC("WA14"), {kRegion, kPoint}, kRegion, "REGION::Union", true},
    {"IsEqualTo", FourCC("WA15"), {kRegion, kRectangle, kResult}, kRegion, "REGION::IsEqualTo", false},
    {"IsEmpty", FourCC("WA16"), {kRegion, kResult}, kRegion, "REGION::IsEmpty", false},
    {"Difference", FourCC("WA17"), {kRegion, kPoint}, kRegion, "REGION::Difference", true},
    {"Clear", FourCC("WA18"), {kRegion}, kRegion, "REGION::Clear", true},
    {"XOR", FourCC("WA19"), {kRegion, kPoint}, kRegion, "REGION::XOR", true},
    {"SetFromObject", FourCC("WA01"), {kRegion, kPoint}, kRegion, "REGION::SetFromObject", true},
    {"SetFromCookie", FourCC("WA02"), {kRegion, kApp, kSaved}, kRegion, "REGION::SetFromCookie", true},
    {"GetStorage", FourCC("WA05"), {kRegion, kResult}, kRegion, "REGION::GetStorage", false},
};
INSTANTIATE_TEST_SUITE_P(Region, GeometryTraceTest, ::testing::ValuesIn(kRegionCases));

// Add and Subtract work on components: 90 degrees with magnitude 2 is (0, 2) and kVector2 is (1,
// 0), so the results are (1, 2) and (-1, 2), both different from the start.
const TraceCase kVectorCases[] = {
    {"Set", FourCC("WF11"), {kVector, 1.0f, 2.0f}, kVector, "VECTOR::Set", true},
    {"SetFromObjects", FourCC("WF12"), {kVector, kPoint, kRectangle}, kVector, "VECTOR::SetFromObjects", true},
    {"Add", FourCC("WF13"), {kVector, kVector2}, kVector, "VECTOR::Add", true},
    {"Subtract", FourCC("WF14"), {kVector, kVector2}, kVector, "VECTOR::Subtract", true},
    {"GetDirection", FourCC("WF15"), {kVector, kResult}, kVector, nullptr, false},
    {"GetMagnitude", FourCC("WF16"), {kVector, kResult}, kVector, nullptr, false},
    {"SetDirection", FourCC("WF17"), {kVector, 3.0f}, kVector, nullptr, false},
    {"SetMagnitude", FourCC("WF18"), {kVector, 3.0f}, kVector, nullptr, false},
    {"SetFromObject", FourCC("WF01"), {kVector, kVector2}, kVector, "VECTOR::SetFromObject", true},
    {"SetFromCookie", FourCC("WF02"), {kVector, kApp, kSaved}, kVector, "VECTOR::SetFromCookie", true},
    {"GetStorage", FourCC("WF05"), {kVector, kResult}, kVector, "VECTOR::GetStorage", false},
};
INSTANTIATE_TEST_SUITE_P(Vector, GeometryTraceTest, ::testing::ValuesIn(kVectorCases));

// Set takes the nine elements row by row, and these values are the identity. GetTranslation fills
// two variables but is announced under the name of GetElement, so a search of a trace for its own
// name finds nothing.
const TraceCase kMatrixCases[] = {
    {"Set", FourCC("WB11"), {kMatrix, 1, 0, 0, 0, 1, 0, 0, 0, 16384}, kMatrix, "MATRIX::Set", true},
    {"SetFromObjects", FourCC("WB12"), {kMatrix, kPoint, kRectangle}, kMatrix, "MATRIX::SetFromObjects", true},
    {"Offset", FourCC("WB13"), {kMatrix, 1, 2}, kMatrix, "MATRIX::Offset", true},
    {"Concat", FourCC("WB14"), {kMatrix, kPoint}, kMatrix, "MATRIX::Concat", true},
    {"GetType", FourCC("WB15"), {kMatrix, kResult}, kMatrix, "MATRIX::GetType", false},
    {"SetIdentity", FourCC("WB16"), {kMatrix}, kMatrix, "MATRIX::SetIdentity", true},
    {"Skew", FourCC("WB17"), {kMatrix, 0.5f, 0.0f, 0, 0}, kMatrix, "MATRIX::Skew", true},
    {"Rotate", FourCC("WB18"), {kMatrix, 90.0f, 0, 0}, kMatrix, "MATRIX::Rotate", true},
    {"Scale", FourCC("WB19"), {kMatrix, 2.0f, 2.0f, 0, 0}, kMatrix, "MATRIX::Scale", true},
    {"Inverse", FourCC("WB1:"), {kMatrix}, kMatrix, "MATRIX::Inverse", true},
    {"GetElement", FourCC("WB1;"), {kMatrix, 7, kResult}, kMatrix, "MATRIX::GetElement", false},
    {"GetTranslation", FourCC("WB1<"), {kMatrix, kResult, kResult + 1}, kMatrix, "MATRIX::GetElement", false},
    // Announced as changing nothing, though it stores the element.
    {"SetElement", FourCC("WB1="), {kMatrix, 7, 2.5f}, kMatrix, "MATRIX::SetElement", false},
    {"SetFromObject", FourCC("WB01"), {kMatrix, kRectangle}, kMatrix, "MATRIX::SetFromObject", true},
    {"SetFromCookie", FourCC("WB02"), {kMatrix, kApp, kSaved}, kMatrix, "MATRIX::SetFromCookie", true},
    {"GetStorage", FourCC("WB05"), {kMatrix, kResult}, kMatrix, "MATRIX::GetStorage", false},
};
INSTANTIATE_TEST_SUITE_P(Matrix, GeometryTraceTest, ::testing::ValuesIn(kMatrixCases));

// The four getters announce themselves here, unlike those of points, rectangles and vectors; only
// the four setters are silent and have a null name.
const TraceCase kDrawingModeCases[] = {
    {"Set", FourCC("W511"), {kMode, 1, 2, 3, 4}, kMode, "DRAWING_MODE::Set", true},
    {"Add", FourCC("W512"), {kMode, kMode2}, kMode, "DRAWING_MODE::Add", true},
    {"Subtract", FourCC("W513"), {kMode, kMode2}, kMode, "DRAWING_MODE::Subtract", true},
    {"AddToRed", FourCC("W514"), {kMode, 1}, kMode, "DRAWING_MODE::AddToRed", true},
    {"AddToGreen", FourCC("W515"), {kMode, 1}, kMode, "DRAWING_MODE::AddToGreen", true},
    {"AddToBlue", FourCC("W516"), {kMode, 1}, kMode, "DRAWING_MODE::AddToBlue", true},
    {"GetRed", FourCC("W517"), {kMode, kResult}, kMode, "DRAWING_MODE::GetRed", false},
    {"GetGreen", FourCC("W518"), {kMode, kResult}, kMode, "DRAWING_MODE::GetGreen", false},
    {"GetBlue", FourCC("W519"), {kMode, kResult}, kMode, "DRAWING_MODE::GetBlue", false},
    {"GetMode", FourCC("W51:"), {kMode, kResult}, kMode, "DRAWING_MODE::GetMode", false},
    {"SetRed", FourCC("W51;"), {kMode, 1}, kMode, nullptr, false},
    {"SetGreen", FourCC("W51<"), {kMode, 1}, kMode, nullptr, false},
    {"SetBlue", FourCC("W51="), {kMode, 1}, kMode, nullptr, false},
    {"SetMode", FourCC("W51>"), {kMode, 1}, kMode, nullptr, false},
    {"SetFromObject", FourCC("W501"), {kMode, kMode2}, kMode, "DRAWING_MODE::SetFromObject", true},
    {"SetFromCookie", FourCC("W502"), {kMode, kApp, kSaved}, kMode, "DRAWING_MODE::SetFromCookie", true},
    {"GetStorage", FourCC("W505"), {kMode, kResult}, kMode, "DRAWING_MODE::GetStorage", false},
};
INSTANTIATE_TEST_SUITE_P(DrawingMode, GeometryTraceTest, ::testing::ValuesIn(kDrawingModeCases));

// SetFromString announces itself, writes the text it is given, and leaves as a change.
TEST(GeometryTraceTest, SetFromStringWritesTheTextItReads) {
  // A plain TEST in spite of the shared suite name: neither the fixture nor its SetUp runs, so the
  // messages are read from this context directly.
  ObjectContext context;
  context.messageReportLevel = 4;
  std::unique_ptr<PeloObject> objects[] = {
      std::make_unique<PeloPoint>(&context),  std::make_unique<PeloRectangle>(&context),
      std::make_unique<PeloRegion>(&context), std::make_unique<PeloVector>(&context),
      std::make_unique<PeloMatrix>(&context), std::make_unique<PeloDrawingMode>(&context),
  };
  for (const std::unique_ptr<PeloObject>& object : objects) {
    // Reading back its own text leaves the object as it was, so one string serves as the state
    // before, the text read and the state after.
    const std::string text = object->GetStorageText();
    // Messages pile up in the shared context; without this the text of the previous object would
    // still be there.
    context.messages.Clear();
    object->SetFromString(text);
    // The expected order is the name, the state on entry, the text read, the state on leaving and
    // an empty line, with carriage returns as line ends.
    EXPECT_EQ(context.messages.Text(), std::string(object->GetMessagePrefix()) + "SetFromString\rIn: " + text + "\r" +
                                           text + "\rOut: " + text + "\r\r");
  }
}

}  // namespace
}  // namespace pelo::geometry_testing
