/*
 * Builds wired actions from argument lists and checks that their parameters are read back
 * correctly in three ways: by a plain search, through a reusable table and through the player's
 * controller. The table cases change IDs or tags directly in a container's bytes, then expect
 * ParameterTable::Find and FindParameter to give the same answer for an index. A table is kept
 * over several calls, so an answer left over from an earlier container or action would show. The
 * controller cases share a fixture whose three arguments are a float, a text and an integer, and
 * cover conversion, views into the container and fetches that fail.
 */
#include "player/run/wired_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/run/controller.h"

namespace pelo::player {
namespace {

using platform::FourCC;

constexpr platform::AtomType kParameter = FourCC("parm");

ActionStatement Action(uint32_t code, std::vector<Argument> arguments) {
  return {code, std::move(arguments)};
}

// The player builds a statement with the public builder, whose own tests check the atoms:
// here each argument must reach it as its parameter, with a 'TARG' atom only for an
// argument written with @TRACK.
TEST(PlayerWiredActionTest, IsThePublicBuildersActionForTheArguments) {
  // An argument without a track has nullopt, so the -1 in the last argument is passed on as a
  // track like the 3 in the second one.
  WiredAction wired = BuildWiredAction(Action(FourCC("W00\x8E"), {{std::string("abc"), std::nullopt},
                                                                  {int32_t{5}, 3},
                                                                  {2.5f, std::nullopt},
                                                                  {int32_t{-1}, -1}}));
  // Whole containers are compared byte for byte, so a parameter in another order, with another ID
  // or with one atom too many fails even if each value is right.
  WiredAction expected = pelo::BuildWiredAction(FourCC("W00\x8E"), {{"abc"}, {int32_t{5}, 3}, {2.5f}, {int32_t{-1}, -1}});
  EXPECT_EQ(wired.action, expected.action);
  EXPECT_EQ(wired.container.Bytes(), expected.container.Bytes());
}

// ---- the parameter table ----

// The container's bytes with one 'parm' child (counting from 0) changed in place.
std::vector<uint8_t> WithParameter(const WiredAction& wired, std::vector<uint8_t> bytes, int which,
                                   std::optional<int32_t> id, std::optional<uint8_t> tag = std::nullopt) {
  // The atom positions come from wired, the content from bytes. Both edits keep every length, so
  // the positions stay valid for bytes that were already changed, and calls can be chained by
  // passing the result of one to the next.
  int seen = 0;
  wired.container.VisitChildren(wired.action, [&](platform::AtomType type, platform::AtomID, platform::Atom atom,
                                                  std::span<const uint8_t>) {
    // The counter goes up only for 'parm' children, because the type is tested first. Returning
    // true goes on to the next child; false ends the visit once the wanted one is changed.
    if (type != kParameter || seen++ != which) return true;
    // An atom is used here as its offset from the container's first byte, and its ID is the
    // big-endian word 8 bytes further on.
    if (id) platform::StoreBigEndian32(bytes.data() + atom + 8, static_cast<uint32_t>(*id));
    // The first byte after the header is the parameter's tag. A tag such as 'q' makes the
    // parameter malformed while its atom stays in place.
    if (tag) bytes[static_cast<size_t>(atom) + platform::AtomContainer::kHeaderSize] = *tag;
    return false;
  });
  return bytes;
}

// One container with the answers expected from it. A nullopt means no parameter, whether no atom
// has the index or the atom that has it cannot be read.
struct OddParameters {
  const char* name;
  platform::AtomContainer container;
  platform::Atom action;
  std::vector<std::pair<int32_t, std::optional<Literal>>> expected;  // index, parameter
};

std::vector<OddParameters> OddParameterCases() {
  std::vector<OddParameters> cases;
  WiredAction three = BuildWiredAction(Action(FourCC("W911"), {{int32_t{1}, std::nullopt},
                                                               {int32_t{2}, std::nullopt},
                                                               {int32_t{3}, std::nullopt}}));
  // The IDs 1, 2, 3 become 1, 1, 3. The first atom in container order answers for index 1, the
  // value 2 cannot be reached any more, and index 2 is missing.
  cases.push_back({"two share index 1", platform::AtomContainer(WithParameter(three, three.container.Bytes(), 1, 1)),
                   three.action, {{1, int32_t{1}}, {2, std::nullopt}, {3, int32_t{3}}}});
  // The IDs are again 1, 1, 3, but the first atom is unreadable. The search must stop at it and
  // give nothing, not go on to the sound second atom and answer 2.
  std::vector<uint8_t> malformedFirst = WithParameter(three, three.container.Bytes(), 0, std::nullopt, 'q');
  cases.push_back({"the first of index 1 is malformed",
                   platform::AtomContainer(WithParameter(three, malformedFirst, 1, 1)), three.action,
                   {{1, std::nullopt}, {2, std::nullopt}, {3, int32_t{3}}}});

  WiredAction four = BuildWiredAction(Action(FourCC("W911"), {{int32_t{10}, std::nullopt},
                                                              {std::string("twenty"), std::nullopt},
                                                              {30.5f, std::nullopt},
                                                              {int32_t{40}, std::nullopt}}));
  std::vector<uint8_t> bytes = four.container.Bytes();
  // With four parameters an index from 1 to 4 could be answered by position. These IDs lie below
  // and above that range, so they must be found by ID, and the old indices 1 and 4 must find
  // nothing.
  const int32_t ids[] = {0, INT32_MIN, 1000, INT32_MAX};
  for (int k = 0; k < 4; ++k) bytes = WithParameter(four, bytes, k, ids[k]);
  cases.push_back({"indices outside 1 to the count", platform::AtomContainer(bytes), four.action,
                   {{0, int32_t{10}}, {INT32_MIN, std::string("twenty")}, {1000, 30.5f}, {INT32_MAX, int32_t{40}},
                    {1, std::nullopt}, {4, std::nullopt}, {-1, std::nullopt}}});
  // This starts again from the untouched bytes and gives the IDs 1, 2, 1000, 1000. The last atom
  // is changed first, yet 30.5 must win, because container order decides and not the order of the
  // edits.
  bytes = WithParameter(four, four.container.Bytes(), 3, 1000);
  bytes = WithParameter(four, bytes, 2, 1000);
  cases.push_back({"two share an index outside", platform::AtomContainer(bytes), four.action,
                   {{1000, 30.5f}, {3, std::nullopt}, {4, std::nullopt}, {2, std::string("twenty")}}});

  // The parameter with ID 1 holds an atom instead of data, so index 1 has no value. Index 2 must
  // give 6 from the action's own child, not the 5 that lies one level further down.
  platform::AtomTreeBuilder builder;
  auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  auto holder = builder.AddChild(action, kParameter, 1);
  builder.AddLeaf(holder, kParameter, 2, EncodeParameter(int32_t{5}));
  builder.AddLeaf(action, kParameter, 2, EncodeParameter(int32_t{6}));
  cases.push_back({"a parameter that holds atoms", builder.Build(), builder.AtomOf(action),
                   {{1, std::nullopt}, {2, int32_t{6}}}});
  return cases;
}

// A text parameter is a view, so it is copied into a string to compare with the expected literal.
// Float comes last because std::get throws if the value holds another alternative.
std::optional<Literal> AsLiteral(const std::optional<ParameterValue>& value) {
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string_view>(&*value)) return Literal(std::string(*text));
  if (const auto* integer = std::get_if<int32_t>(&*value)) return Literal(*integer);
  return Literal(std::get<float>(*value));
}

TEST(ParameterTableTest, AnswersAsASearchByIDOnOddContainers) {
  for (const OddParameters& c : OddParameterCases()) {
    // The table lives for all indices of one case, so later questions are answered from whatever
    // it kept after the first, while FindParameter starts afresh each time.
    ParameterTable table;
    for (const auto& [index, parameter] : c.expected) {
      EXPECT_EQ(AsLiteral(table.Find(c.container, c.action, index)), parameter) << c.name << ", index " << index;
      EXPECT_EQ(AsLiteral(FindParameter(c.container, c.action, index)), parameter) << c.name << ", index " << index;
    }
  }
}

TEST(ParameterTableTest, KnowsWhichContainerAndActionItReadLast) {
  platform::AtomTreeBuilder builder;
  auto first = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  builder.AddLeaf(first, kParameter, 1, EncodeParameter("first"));
  // Both actions have a parameter 1 but only this one has a parameter 2, so a table that mixed
  // them up would give a wrong text or a value where none is expected.
  auto second = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 2);
  builder.AddLeaf(second, kParameter, 1, EncodeParameter("second"));
  builder.AddLeaf(second, kParameter, 2, EncodeParameter(int32_t{2}));
  platform::AtomContainer both = builder.Build();
  WiredAction other = BuildWiredAction(Action(FourCC("W911"), {{std::string("other"), std::nullopt}}));

  ParameterTable table;
  struct Fetch {
    const platform::AtomContainer* container;
    platform::Atom action;
    int32_t index;
    std::optional<Literal> parameter;
  };
  // Each fetch differs from the one before in its action or its container. The third asks the
  // first action for index 2: an answer kept from the second action would be 2 instead of nothing.
  // The last returns to the first pair after a fetch without an action.
  for (const Fetch& fetch : {Fetch{&both, builder.AtomOf(first), 1, std::string("first")},
                             Fetch{&both, builder.AtomOf(second), 1, std::string("second")},
                             Fetch{&both, builder.AtomOf(first), 2, std::nullopt},
                             Fetch{&other.container, other.action, 1, std::string("other")},
                             Fetch{&both, builder.AtomOf(second), 2, int32_t{2}},
                             Fetch{&both, platform::kNoAtom, 1, std::nullopt},
                             Fetch{&both, builder.AtomOf(first), 1, std::string("first")}}) {
    EXPECT_EQ(AsLiteral(table.Find(*fetch.container, fetch.action, fetch.index)), fetch.parameter)
        << fetch.action << " " << fetch.index;
  }
}

// ---- the controller's parameter fetch ----

class ControllerFetchTest : public testing::Test {
 protected:
  // The stream has to be declared before the controller, since members are constructed in that
  // order and the controller is given the stream.
  std::ostringstream out;
  PlayerController controller{out};
  WiredAction wired = BuildWiredAction(Action(FourCC("W911"), {{2.75f, std::nullopt},
                                                               {std::string("-8.5 pears"), std::nullopt},
                                                               {int32_t{-1}, std::nullopt}}));

  host::ParameterRequest Request(int32_t index) const { return {&wired.container, wired.action, index}; }
};

TEST_F(ControllerFetchTest, EvaluatesEachParameterInTheTypeAskedFor) {
  int32_t integer = 0;
  float real = 0;
  std::string text;
  ASSERT_TRUE(controller.FetchInteger(Request(1), integer));
  // Conversion to an integer cuts towards zero: 2.75 gives 2, and the text "-8.5 pears" gives -8,
  // not -9, with the words after the number ignored.
  EXPECT_EQ(integer, 2);
  ASSERT_TRUE(controller.FetchFloat(Request(1), real));
  EXPECT_EQ(real, 2.75f);
  ASSERT_TRUE(controller.FetchInteger(Request(2), integer));
  EXPECT_EQ(integer, -8);
  ASSERT_TRUE(controller.FetchText(Request(2), text));
  EXPECT_EQ(text, "-8.5 pears");
  ASSERT_TRUE(controller.FetchText(Request(3), text));
  EXPECT_EQ(text, "-1");
  ASSERT_TRUE(controller.FetchFloat(Request(3), real));
  EXPECT_EQ(real, -1.0f);
}

// A text is seen in the container's bytes; a number has no bytes to see, nor has a
// parameter that is not there: FetchText answers for those.
TEST_F(ControllerFetchTest, ViewsATextInTheContainerAndNothingElse) {
  std::string_view text = "kept";
  ASSERT_TRUE(controller.ViewText(Request(2), text));
  EXPECT_EQ(text, "-8.5 pears");
  const auto* bytes = reinterpret_cast<const char*>(wired.container.Bytes().data());
  // Equal text is not enough. The view has to begin and end within the container's own bytes,
  // which shows that nothing was copied.
  EXPECT_GE(text.data(), bytes);
  EXPECT_LE(text.data() + text.size(), bytes + wired.container.Bytes().size());
  for (const host::ParameterRequest& request : {Request(1), Request(3), Request(4), host::ParameterRequest{}}) {
    std::string_view other = "kept";
    EXPECT_FALSE(controller.ViewText(request, other)) << request.index;
    EXPECT_EQ(other, "kept");
  }
}

TEST_F(ControllerFetchTest, AFetchBeyondTheArgumentsFailsAndLeavesTheDestination) {
  // The destinations start with values that no argument has, so a fetch that wrote something
  // before it failed would be noticed.
  int32_t integer = 77;
  float real = 7.5f;
  std::string text = "kept";
  EXPECT_FALSE(controller.FetchInteger(Request(4), integer));
  EXPECT_FALSE(controller.FetchFloat(Request(0), real));
  EXPECT_FALSE(controller.FetchText(Request(-1), text));
  EXPECT_FALSE(controller.FetchText({nullptr, wired.action, 1}, text));
  EXPECT_FALSE(controller.FetchInteger({&wired.container, platform::kNoAtom, 1}, integer));
  EXPECT_EQ(integer, 77);
  EXPECT_EQ(real, 7.5f);
  EXPECT_EQ(text, "kept");
}

// A copy of a container shares its serial number: what the controller remembers of the
// original must still be right, and safe, once only the copy is left.
TEST_F(ControllerFetchTest, ACopyOutlivingItsOriginalIsReadFromItsOwnBytes) {
  // The action is on the heap so that reset() below destroys its container while the controller
  // lives on. A view or pointer kept from the first fetch would then refer to freed memory.
  auto original = std::make_unique<WiredAction>(BuildWiredAction(
      Action(FourCC("W911"), {{std::string("a parameter too long for a short string"), std::nullopt}})));
  std::string text;
  ASSERT_TRUE(controller.FetchText({&original->container, original->action, 1}, text));
  platform::AtomContainer copy = original->container;
  platform::Atom action = original->action;
  original.reset();
  // Clearing the text makes sure the second fetch has to fill it; otherwise the result of the
  // first would pass for its own.
  text.clear();
  ASSERT_TRUE(controller.FetchText({&copy, action, 1}, text));
  EXPECT_EQ(text, "a parameter too long for a short string");
}

TEST_F(ControllerFetchTest, ShowsEachMessagePieceOnItsOwnLine) {
  controller.ShowMessage("LIST::Add Error: bad index.\r");
  controller.ShowMessage("");
  // The carriage return is written as a backslash and an r, so a message cannot break its line,
  // and an empty message still gets one.
  EXPECT_EQ(out.str(), "shown \"LIST::Add Error: bad index.\\r\"\nshown \"\"\n");
}

}  // namespace
}  // namespace pelo::player
