#include "player/wired_action.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/big_endian.h"
#include "platform/fourcc.h"
#include "player/controller.h"

namespace pelo::player {
namespace {

using platform::FourCC;

constexpr platform::AtomType kParameter = FourCC("parm");
constexpr platform::AtomType kTarget = FourCC("TARG");

uint32_t WordOf(const platform::AtomContainer& container, platform::Atom atom) {
  std::span<const uint8_t> data = container.Data(atom);
  EXPECT_EQ(data.size(), 4u);
  return data.size() == 4 ? platform::LoadBigEndian32(data.data()) : 0;
}

ActionStatement Action(uint32_t code, std::vector<Argument> arguments) {
  return {code, std::move(arguments)};
}

TEST(WiredActionTest, HoldsTheCodeOneParameterPerArgumentAndTheTargets) {
  WiredAction wired = BuildWiredAction(Action(FourCC("W00\x8E"), {{std::string("abc"), std::nullopt},
                                                                  {int32_t{5}, 3},
                                                                  {2.5f, std::nullopt},
                                                                  {int32_t{-1}, -1}}));
  const platform::AtomContainer& container = wired.container;
  ASSERT_NE(wired.action, platform::kNoAtom);
  EXPECT_EQ(container.TypeOf(wired.action), FourCC("actn"));
  EXPECT_EQ(container.IDOf(wired.action), 1);

  platform::Atom which = container.FindChildByIndex(wired.action, FourCC("whic"), 1);
  ASSERT_NE(which, platform::kNoAtom);
  EXPECT_EQ(WordOf(container, which), FourCC("W00\x8E"));

  ASSERT_EQ(container.CountChildrenOfType(wired.action, kParameter), 4);
  EXPECT_EQ(FindParameter(container, wired.action, 1), Literal(std::string("abc")));
  EXPECT_EQ(FindParameter(container, wired.action, 2), Literal(int32_t{5}));
  EXPECT_EQ(FindParameter(container, wired.action, 3), Literal(2.5f));
  EXPECT_EQ(FindParameter(container, wired.action, 4), Literal(int32_t{-1}));
  EXPECT_EQ(FindParameter(container, wired.action, 5), std::nullopt);
  EXPECT_EQ(FindParameter(container, wired.action, 0), std::nullopt);

  // A 'TARG' atom only for the arguments written with @TRACK, numbered as their argument.
  ASSERT_EQ(container.CountChildrenOfType(wired.action, kTarget), 2);
  EXPECT_EQ(container.FindChildByID(wired.action, kTarget, 1), platform::kNoAtom);
  EXPECT_EQ(WordOf(container, container.FindChildByID(wired.action, kTarget, 2)), 3u);
  EXPECT_EQ(WordOf(container, container.FindChildByID(wired.action, kTarget, 4)), 0xFFFFFFFFu);
}

TEST(WiredActionTest, SurvivesTheContainerBytes) {
  // The component sees only the container: what it reads back must not depend on the builder.
  WiredAction wired = BuildWiredAction(Action(FourCC("W911"), {{std::string("x\0y", 3), std::nullopt}}));
  platform::AtomContainer copy(wired.container.Bytes());
  EXPECT_EQ(FindParameter(copy, wired.action, 1), Literal(std::string("x\0y", 3)));
}

TEST(WiredActionTest, EncodedParametersDecode) {
  for (const Literal& value :
       {Literal(int32_t{0}), Literal(int32_t{INT32_MIN}), Literal(-0.0f), Literal(1e-45f),
        Literal(std::string()), Literal(std::string("\xff\x00", 2))}) {
    EXPECT_EQ(DecodeParameter(EncodeParameter(value)), value);
  }
}

TEST(WiredActionTest, MalformedParameterDataDoesNotDecode) {
  using Bytes = std::vector<uint8_t>;
  for (const Bytes& data :
       {Bytes{}, Bytes{'i', 0, 0, 1}, Bytes{'i', 0, 0, 0, 1, 0}, Bytes{'f'}, Bytes{'q', 1}}) {
    EXPECT_EQ(DecodeParameter(data), std::nullopt) << data.size();
  }
}

// ---- the controller's parameter fetch ----

class ControllerFetchTest : public testing::Test {
 protected:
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

TEST_F(ControllerFetchTest, AFetchBeyondTheArgumentsFailsAndLeavesTheDestination) {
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

TEST_F(ControllerFetchTest, ShowsEachMessagePieceOnItsOwnLine) {
  controller.ShowMessage("LIST::Add Error: bad index.\r");
  controller.ShowMessage("");
  EXPECT_EQ(out.str(), "shown \"LIST::Add Error: bad index.\\r\"\nshown \"\"\n");
}

}  // namespace
}  // namespace pelo::player
