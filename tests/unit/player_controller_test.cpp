// The controllers of the player's movies (each answers for its own movie and finds the
// others among every movie of the script) and the event blocks they run.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "player/model/vr_world.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

// A player that has run a script, with what it printed.
class PlayedScript {
 public:
  explicit PlayedScript(std::string text) : text_(std::move(text)), player_("test.pelo", HostFacts{}, 0, out_, err_) {
    ScriptText source(text_, "test.pelo");
    ScriptCheck check = CheckScript(source);
    // A script that fails its check marks the test as failed but is still played. The conditional
    // keeps the message from indexing an empty error list.
    EXPECT_TRUE(check.Passed()) << (check.errors.Reported().empty() ? "" : check.errors.Reported()[0].message);
    status_ = player_.Play(source, check);
  }

  Player& Get() { return player_; }
  MovieSet& Movies() { return player_.Movies(); }
  int Status() const { return status_; }
  // Splits a copy of what has been printed so far, so a test may call it again after making the
  // player do more.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string Errors() const { return err_.str(); }

 private:
  // The order of these members matters: the player is given both streams in its constructor, and
  // members are built in the order they are declared, so the streams must come before it.
  std::string text_;
  std::ostringstream out_;
  std::ostringstream err_;
  Player player_;
  int status_ = 0;
};

// Three movies: the root with id 1, a child in the root's track 5 without an id, and an external
// one with id 7. The child and the external movie both number their VR track 3, so a track number
// alone does not tell the two apart.
constexpr const char* kMovies =
    "movie name=\"root\" id=1\n"
    "track 1 sprite\n"
    "track 5 movie\n"
    "movie name=\"child\" in=5\n"
    "track 3 vr\n"
    "node 3 1 name=\"only\"\n"
    "movie name=\"other\" id=7 external\n"
    "track 3 vr\n"
    "node 3 1\n";

TEST(PlayerControllerTest, EachControllerAnswersTheNameAndIDOfItsOwnMovie) {
  PlayedScript played(kMovies);
  // A path without a movie id starts at the root, here through its track 5; a path with an id and
  // no tracks names that movie itself.
  PlayerMovie* child = played.Movies().FindMovie(TrackPath{std::nullopt, {5}});
  PlayerMovie* other = played.Movies().FindMovie(TrackPath{7, {}});
  ASSERT_TRUE(child && other);
  host::Controller& root = played.Movies().RootController();
  EXPECT_EQ(root.MovieName(), "root");
  EXPECT_EQ(root.MovieID(), 1);
  EXPECT_EQ(child->Controller()->MovieName(), "child");
  EXPECT_EQ(child->Controller()->MovieID(), std::nullopt);  // no id=
  EXPECT_EQ(other->Controller()->MovieID(), 7);
}

TEST(PlayerControllerTest, AnyControllerFindsEveryMovieByItsExactNameOrID) {
  PlayedScript played(kMovies);
  PlayerMovie* child = played.Movies().FindMovie(TrackPath{std::nullopt, {5}});
  PlayerMovie* other = played.Movies().FindMovie(TrackPath{7, {}});
  ASSERT_TRUE(child && other);
  // A braced list in a range-for needs elements of one type, hence the cast of the first pointer.
  for (host::Controller* asking : {static_cast<host::Controller*>(&played.Movies().RootController()),
                                   child->Controller(), other->Controller()}) {
    std::optional<host::Controller::ExternalMovie> byName = asking->FindMovieNamed("other");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->movie, other);
    EXPECT_EQ(byName->controller, other->Controller());
    std::optional<host::Controller::ExternalMovie> byChildName = asking->FindMovieNamed("child");
    ASSERT_TRUE(byChildName);
    EXPECT_EQ(byChildName->movie, child);
    EXPECT_EQ(asking->FindMovieWithID(1)->movie, &played.Movies().Root());
    // A difference in case or a mere prefix is no match, and neither is an id that no movie has.
    EXPECT_EQ(asking->FindMovieNamed("Other"), std::nullopt);
    EXPECT_EQ(asking->FindMovieNamed("othe"), std::nullopt);
    EXPECT_EQ(asking->FindMovieWithID(8), std::nullopt);
  }
}

TEST(PlayerControllerTest, AControllerOutlivesItsMovieAndAnswersNothingForIt) {
  // Removing track 5 takes the child with it, so neither its path nor its name finds it any more.
  // The external movie does not hang on that track and must still be found.
  PlayedScript played(std::string(kMovies) + "remove track 5\n");
  ASSERT_EQ(played.Status(), kRunSucceeded);
  EXPECT_EQ(played.Movies().FindMovie(TrackPath{std::nullopt, {5}}), nullptr);
  EXPECT_EQ(played.Movies().RootController().FindMovieNamed("child"), std::nullopt);
  EXPECT_TRUE(played.Movies().RootController().FindMovieNamed("other"));
}

TEST(PlayerControllerTest, OnlyTheVRTracksOfItsOwnMovieHaveAnInstance) {
  PlayedScript played(kMovies + std::string("W00I 1\n"));  // the description ends
  PlayerMovie* child = played.Movies().FindMovie(TrackPath{std::nullopt, {5}});
  PlayerMovie* other = played.Movies().FindMovie(TrackPath{7, {}});
  ASSERT_TRUE(child && other);
  host::Track* childVR = child->FirstVRTrack();
  host::Track* otherVR = other->FirstVRTrack();
  ASSERT_TRUE(childVR && otherVR);
  host::VRInstance* instance = child->Controller()->VRInstanceOf(childVR);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance, static_cast<PlayerTrack*>(childVR)->VR()->Instance());
  // A controller answers null for a VR track of another movie, and the root does so even for the
  // child that sits in its own track.
  EXPECT_EQ(child->Controller()->VRInstanceOf(otherVR), nullptr);
  EXPECT_EQ(played.Movies().RootController().VRInstanceOf(childVR), nullptr);
  EXPECT_EQ(child->Controller()->VRInstanceOf(child->TrackByID(99)), nullptr);
}

// ---- event blocks ----

constexpr const char* kSelfTriggering =
    "track 1 sprite\n"
    "sprite 1 1\n"
    "on 1 1 1\n"
    "  W00P 0x12000001\n"
    "end\n"
    "W312 0x12000001 1\n"
    "W315 0x12000001 1\n"
    "W318 0x12000001 1\n";

// The block's one action sets the same block off again, so each run nests one deeper. At the bound
// the next block is reported instead of run, and the nesting unwinds. The second statement gets
// the full depth again, which shows that the count returns to zero in between.
TEST(PlayerEventTest, ABlockThatSetsItselfOffStopsAtTheNestingBound) {
  PlayedScript played(std::string(kSelfTriggering) + "W00P 0x12000001\nW00P 0x12000001\n");
  std::vector<std::string> lines = played.Lines();
  // Each statement runs the bound's worth of blocks and says once that the next did not run.
  ASSERT_EQ(lines.size(), 2u * (kMaxEventDepth + 1));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "event 1 1 1"), 2 * kMaxEventDepth);
  // Counting from 0, the first statement's event lines fill the indexes below kMaxEventDepth, so
  // its notice stands exactly at that index.
  EXPECT_EQ(lines[kMaxEventDepth],
            "event 1 1 1 not run: " + std::to_string(kMaxEventDepth) + " event blocks are running, one inside the other");
  EXPECT_EQ(played.Status(), kRunSucceeded);
}

TEST(PlayerEventTest, BlocksThatMultiplyStopAtTheLinesOneStatementMayRun) {
  // Each block sets itself off twice: without a bound, 2^16 blocks for one statement.
  std::string script =
      "track 1 sprite\n"
      "sprite 1 1\n"
      "on 1 1 1\n"
      "  W00P 0x12000001\n"
      "  W00P 0x12000001\n"
      "end\n"
      "W312 0x12000001 1\n"
      "W315 0x12000001 1\n"
      "W318 0x12000001 1\n"
      "W00P 0x12000001\n"
      "W00I 5\n"
      "show var 1 5\n";
  PlayedScript played(script);
  std::vector<std::string> lines = played.Lines();
  ASSERT_GE(lines.size(), 2u);
  // The last two script lines set variable 5 to 3 and show it, which they can do only if the stop
  // ends the blocks and not the script.
  EXPECT_EQ(lines.back(), "var 1 5 = 3");  // the script goes on after the stop
  auto stopped = std::find(lines.begin(), lines.end(),
                           "event blocks stopped: they ran " + std::to_string(kMaxEventLinesPerStatement) +
                               " lines for line 10");
  ASSERT_NE(stopped, lines.end());
  // Many blocks are still open when the limit is reached, yet the notice appears once and not
  // again for each block that unwinds. The line it names, 10, is the statement outside the block
  // that began it all.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), *stopped), 1);
  // Every line a block ran set off at most one block.
  auto events = std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line == "event 1 1 1"; });
  // The extra one is the block set off by the statement itself; the others each need a line that
  // ran inside a block.
  EXPECT_LE(static_cast<uint64_t>(events), kMaxEventLinesPerStatement + 1);
  // More blocks than the nesting bound means that they ran side by side as well as nested, so the
  // depth bound alone would not have ended them.
  EXPECT_GT(events, kMaxEventDepth);
  // The five are the actions outside the block: W312, W315, W318, W00P and W00I. The show line
  // does not count as an action.
  EXPECT_EQ(played.Get().ActionCount(), kMaxEventLinesPerStatement + 5);
}

TEST(PlayerEventTest, ABlockRunsItsShowAndExpectLinesWithTheirOwnLineNumbers) {
  PlayedScript played(
      "track 1 sprite\n"
      "sprite 1 2\n"
      "on 1 2 'clik'\n"
      "  W00I 3\n"
      "  expect var 1 3 = 4\n"
      "  show var 1 3\n"
      "end\n"
      "W312 0x12000001 1\n"
      "W315 0x12000001 2\n"
      "W318 0x12000001 0x636C696B\n"
      "W00P 0x12000001\n"
      "expect var 1 3 = 5\n");
  EXPECT_EQ(played.Lines(), (std::vector<std::string>{"event 1 2 'clik'", "var 1 3 = 3"}));
  EXPECT_EQ(played.Errors(),
            "test.pelo:5: expected var 1 3 = 4, got 3\n"
            "test.pelo:12: expected var 1 3 = 5, got 3\n");
  EXPECT_EQ(played.Status(), kExpectationFailed);
}

TEST(PlayerEventTest, ActionsThatNoBlockStandsForRunNothing) {
  // Braces are needed here: with parentheses the line would declare a function that takes a
  // std::string parameter named kSelfTriggering.
  PlayedScript played{std::string(kSelfTriggering)};
  PlayerTrack* track = played.Movies().Root().FindTrack(1);
  ASSERT_TRUE(track);
  platform::AtomContainer foreign;
  // These actions come from a container the player did not make, so no block belongs to them and
  // nothing may run.
  played.Get().RunEventActions({&foreign, platform::kNoAtom}, track, 1);
  std::optional<host::EventActions> actions = track->Sprite()->ActionsForEvent(1, 1);
  ASSERT_TRUE(actions);
  played.Get().RunEventActions(*actions, track, 2);  // another sprite's
  EXPECT_TRUE(played.Lines().empty());
  // The same actions with their own sprite do run the block, which shows that the silence before
  // came from the mismatch and not from actions that could never run.
  played.Get().RunEventActions(*actions, track, 1);
  EXPECT_EQ(played.Lines().front(), "event 1 1 1");
  played.Get().Finish();  // closes the instance the block's actions opened
}

}  // namespace
}  // namespace pelo::player
