// ExecuteWiredAction: reading the code, evaluating parameters by signature, finding the
// media that results go to, and the message buffer around the handler.

#include "component/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/command.h"
#include "component/instance_globals.h"
#include "component_fixture.h"

namespace pelo::component_testing {
namespace {

// Sends wired actions through the dispatcher and checks what can be observed afterwards. A test
// builds an action as an atom tree, hands it over with Send or SendAction, and then reads the
// recorders: the controller's list of parameter fetches, the message pieces it was shown, the
// variables of the sprite tracks and the beep count. Some tests call ReadCommandCode or
// EvaluateParameters directly, to look at one stage alone. The target record, the movie and the
// message buffer live on between the sends of one test, so loops clear the recorders or use a
// fresh variable for each case.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class DispatcherTest : public ComponentFixture {
 protected:
  // A level that admits everything, then a clean record of fetches and pieces.
  void SetUp() override {
    ComponentFixture::SetUp();
    SetMessageLevel(4);
    // Comes last, so that fetches recorded during the set-up do not count in a test that expects
    // an empty list.
    controller.fetches.clear();
  }
};

// ---- the command code ----

TEST(ReadCommandCodeTest, ReadsUpToFourBytesOfTheFirstWhichAtom) {
  struct Case {
    const char* name;
    // No value means the action has no such atom at all; an empty vector means the atom is there
    // but holds no bytes. Both must read as 0.
    std::optional<std::vector<uint8_t>> which;
    uint32_t code;
  };
  // The bytes fill the code from the top and the missing ones stay zero: 'W' is 0x57, so one byte
  // gives 0x57000000 and "W00" gives 0x57303000. The high last byte guards against sign extension:
  // 0x8E widened as a signed char would set the upper 24 bits and wipe out "W00".
  const Case cases[] = {
      {"no which atom", std::nullopt, 0},
      {"empty data", std::vector<uint8_t>{}, 0},
      {"one byte", Bytes("W"), 0x57000000},
      {"three bytes", Bytes("W00"), 0x57303000},
      {"four bytes", Bytes("W911"), FourCC("W911")},
      {"five bytes", Bytes("W006X"), FourCC("W006")},
      {"high last byte", std::vector<uint8_t>{'W', '0', '0', 0x8E}, FourCC("W00\x8e")},
  };
  for (const Case& c : cases) {
    WiredAction action = BuildAction(c.which);
    EXPECT_EQ(ReadCommandCode(action.container, action.action), c.code) << c.name;
  }
}

// First means first in the tree, not lowest ID: the atom with ID 5 is added before the one with ID
// 1 and wins. The sibling action's atom was added before both, so a search that is not limited to
// the action's children would return W001.
TEST(ReadCommandCodeTest, TakesTheFirstWhichAtomAndOnlyTheActionsOwn) {
  platform::AtomTreeBuilder builder;
  auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  auto other = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 2);
  builder.AddLeaf(other, FourCC("whic"), 1, Bytes("W001"));
  builder.AddLeaf(action, FourCC("whic"), 5, Bytes("W00I"));
  builder.AddLeaf(action, FourCC("whic"), 1, Bytes("W00D"));
  platform::AtomContainer container = builder.Build();
  EXPECT_EQ(ReadCommandCode(container, builder.AtomOf(action)), FourCC("W00I"));

  // The second tree has its only which atom beside the action, under the root. The search must not
  // climb to the parent, so the code is 0.
  platform::AtomTreeBuilder empty;
  auto bare = empty.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  empty.AddLeaf(platform::AtomTreeBuilder::kRoot, FourCC("whic"), 1, Bytes("W001"));
  platform::AtomContainer withoutOwn = empty.Build();
  EXPECT_EQ(ReadCommandCode(withoutOwn, empty.AtomOf(bare)), 0u);
  // Without an action there is nothing to search, even though a which atom sits at the root of
  // this container.
  EXPECT_EQ(ReadCommandCode(withoutOwn, platform::kNoAtom), 0u);
}

// The table lookup comes before the other work: an unknown code must return before parameters are
// fetched and before the buffer is cleared. The last code, w001, differs from the beep command
// W001 only in case, so the match is exact.
TEST_F(DispatcherTest, ACodeOutsideTheTableEvaluatesNothingAndLeavesTheBuffer) {
  const uint32_t codes[] = {0,
                            FourCC("W00H"),
                            FourCC("W000"),
                            FourCC("W00\x93"),
                            FourCC("WD14"),
                            FourCC("WE17"),
                            FourCC("W401"),
                            FourCC("W411"),
                            FourCC("WH11"),
                            FourCC("WF19"),
                            FourCC("W91K"),
                            FourCC("W90:"),
                            FourCC("w001")};
  for (uint32_t code : codes) {
    Context().messages.Clear();
    // A known command drops text that was waiting in the buffer, so finding "pending" again proves
    // that the dispatcher turned back before that step.
    Context().messages.Append("pending");
    controller.fetches.clear();
    // Three parameters are sent so that a fetch would have something to read and would be
    // recorded.
    EXPECT_EQ(Send(code, {7, 8, 9}), 0);
    EXPECT_TRUE(controller.fetches.empty()) << platform::FourCCToText(code);
    EXPECT_EQ(Context().messages.Text(), "pending") << platform::FourCCToText(code);
  }
  // The pieces shown and the sprite writes are not reset in the loop, so these two checks cover
  // all the codes together.
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_EQ(movie.Sprite(kCallingTrack).WriteCount(), 0);
}

TEST_F(DispatcherTest, AMalformedWhichAtomDoesNothing) {
  // Three bytes read as 'W00' and a zero byte, which is no command.
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> which;
  };
  const Case cases[] = {{"no which atom", std::nullopt}, {"three bytes", Bytes("W00")}, {"empty", std::vector<uint8_t>{}}};
  for (const Case& c : cases) {
    // The action carries a parameter and no target atoms, so evaluating it by mistake would leave
    // a fetch behind.
    EXPECT_EQ(SendAction(BuildAction(c.which, {}, {1})), 0) << c.name;
    EXPECT_TRUE(controller.fetches.empty()) << c.name;
  }
  // W001 is the command that beeps; a short or absent code must not be completed into it.
  EXPECT_EQ(host.System().BeepCount(), 0);
}

TEST_F(DispatcherTest, BytesAfterTheFourthAreIgnored) {
  // Only "W001" counts as the code, and the single beep shows that the command still ran.
  SendAction(BuildAction(Bytes("W001...")));
  EXPECT_EQ(host.System().BeepCount(), 1);
}

// ---- parameters ----

TEST_F(DispatcherTest, ParametersAreFetchedInTheTypesOfTheSignature) {
  using F = FetchRecord;
  // A fetch is recorded as the parameter's number, counted from 1, and the type asked for: 'i'
  // integer, 'f' float, 's' string.
  struct Case {
    uint32_t code;
    std::vector<FetchRecord> fetches;
  };
  // The lists are compared whole, so order counts as well as type. In W_B11_ style signatures with
  // 'x', the integer fetch precedes the float fetch: one plain integer and nine 'x' parameters
  // make 1 + 2 * 9 = 19 fetches.
  const Case cases[] = {
      {FourCC("W001"), {}},
      {FourCC("W006"), {F{1, 'i'}}},
      {FourCC("W004"), {F{1, 's'}, F{2, 's'}, F{3, 'i'}}},
      {FourCC("W00^"), {F{1, 'i'}, F{2, 'f'}, F{3, 'f'}, F{4, 'i'}, F{5, 'i'}}},
      {FourCC("W00\x8b"), {F{1, 'i'}, F{2, 'i'}, F{3, 'i'}, F{4, 'f'}, F{5, 'f'}, F{6, 'f'}}},
      {FourCC("W00\x90"), {F{1, 's'}, F{2, 'i'}, F{3, 'i'}, F{4, 'i'}}},
      // 'x' fetches one parameter twice, as an integer and as a float.
      {FourCC("WB11"), {F{1, 'i'}, F{2, 'i'}, F{2, 'f'}, F{3, 'i'}, F{3, 'f'}, F{4, 'i'}, F{4, 'f'}, F{5, 'i'}, F{5, 'f'},
                F{6, 'i'}, F{6, 'f'}, F{7, 'i'}, F{7, 'f'}, F{8, 'i'}, F{8, 'f'}, F{9, 'i'}, F{9, 'f'}, F{10, 'i'},
                F{10, 'f'}}},
      {FourCC("WB17"), {F{1, 'i'}, F{2, 'f'}, F{3, 'f'}, F{4, 'i'}, F{5, 'i'}}},
      {FourCC("W91@"), {F{1, 'i'}, F{2, 's'}, F{3, 's'}}},
  };
  for (const Case& c : cases) {
    controller.fetches.clear();
    // Parameters that cannot be evaluated are still asked for, each once.
    Send(c.code, {0x18000010, 2.75f, 2.75f});
    EXPECT_EQ(controller.fetches, c.fetches) << platform::FourCCToText(c.code);
  }
}

// A handler has to tell "no text" from a text, so an empty string and a failed fetch both reach
// the cookie store as null and are recorded as no value.
TEST_F(DispatcherTest, AnEmptyStringParameterArrivesAsNull) {
  RecordingCookieStore cookies;
  Context().cookieStore = &cookies;
  // The command names an object by ID in its first parameter, so one is stored under that ID for
  // it to work on.
  StoreProbe(0x10000001, FourCC("Wrct"), "r");
  struct Case {
    Parameter application;
    Parameter data;
    std::optional<std::string> applicationID;
    std::optional<std::string> dataID;
  };
  // The two text parameters vary separately, which shows that a null in one leaves the other
  // alone. In the last case the number 12 is passed on as the text "12".
  const Case cases[] = {
      {std::string("app"), std::string("data"), "app", "data"},
      {std::string(""), std::string("data"), std::nullopt, "data"},
      {std::string("app"), std::string(""), "app", std::nullopt},
      {std::string("app"), Parameter{}, "app", std::nullopt},  // a fetch that fails
      {12, std::string("x"), "12", "x"},
  };
  for (const Case& c : cases) {
    cookies.stored.clear();
    Send(FourCC("W103"), {0x10000001, c.application, c.data});  // StoreInCookie
    // Exactly one record is expected: a null application or data ID does not stop the command from
    // storing.
    ASSERT_EQ(cookies.stored.size(), 1u);
    EXPECT_EQ(cookies.stored[0].applicationID, c.applicationID);
    EXPECT_EQ(cookies.stored[0].dataID, c.dataID);
  }
  // The store is a local of this test, and closing an instance saves through this pointer, so it
  // must not stay in the context.
  Context().cookieStore = nullptr;
}

// A handler reads a text parameter where the host keeps it, up to its first NUL; a text
// the host only makes (a number's) is the command's copy. Every C string asked for stays
// where it is while the others are made.
TEST_F(DispatcherTest, AStringParameterIsReadUpToItsFirstNulWhereTheHostKeepsIt) {
  struct Case {
    const char* name;
    Parameter parameter;
    std::string text;  // what Text and String read
    bool inContainer;  // read in the action's bytes
  };
  // The strings with a NUL are built with an explicit length, since a plain literal would end at
  // the NUL and the case would test nothing. A text that is empty, or begins with a NUL, counts as
  // not read from the container, because the address of an empty view says nothing.
  const Case cases[] = {
      {"plain", std::string("plain text"), "plain text", true},
      {"a NUL inside", std::string("ab\0cd", 5), "ab", true},
      {"a NUL first", std::string("\0cd", 3), "", false},
      {"empty", std::string(), "", false},
      {"a number", 12, "12", false},
      {"a float", 2.5f, "2.5", false},
      {"missing", Parameter{}, "", false},
  };
  std::vector<Parameter> parameters;
  std::string signature;
  for (const Case& c : cases) {
    parameters.push_back(c.parameter);
    // One 's' for each case, so case k is parameter k of a single command. All texts are therefore
    // held at the same time, which the check on stable pointers needs.
    signature += 's';
  }
  WiredAction action = BuildAction(BigEndian(FourCC("W00U")), {}, parameters);
  Command command(Globals(), target, 0, 0);
  // EvaluateParameters is called directly here, without Send, so the test itself names the
  // container and action that the controller should be asked about.
  controller.expectedContainer = &action.container;
  controller.expectedAction = action.action;
  EvaluateParameters(command, signature.c_str(), action.container, action.action);
  const std::vector<uint8_t>& bytes = action.container.Bytes();
  const auto* first = reinterpret_cast<const char*>(bytes.data());
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    const Case& c = cases[k];
    const std::string_view text = command.Text(k);
    EXPECT_EQ(text, c.text) << c.name;
    // The view counts as uncopied when its start lies inside the container's byte array. "12" and
    // "2.5" are made from numbers and have no such bytes, so they must lie outside.
    EXPECT_EQ(!text.empty() && text.data() >= first && text.data() < first + bytes.size(), c.inContainer) << c.name;
  }
  // All pointers are collected before the first is looked at. If making a later C string moved the
  // storage of an earlier one, the comparison below would read a stale pointer.
  std::vector<const char*> strings;
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) strings.push_back(command.String(k));
  for (int k = 0; k < static_cast<int>(std::size(cases)); ++k) {
    const Case& c = cases[k];
    // Text is read again after the String calls, which must not have changed what it returns.
    EXPECT_EQ(command.Text(k), c.text) << c.name;
    // String gives null where Text gives an empty view, so a handler that takes C strings has to
    // allow for null.
    if (c.text.empty())
      EXPECT_EQ(strings[k], nullptr) << c.name;
    else
      EXPECT_STREQ(strings[k], c.text.c_str()) << c.name;
  }
}

// ---- where results go ----

TEST_F(DispatcherTest, ATextResultEndsAtItsFirstNul) {
  // Fails at present: Command::WriteString hands over the bytes after a NUL as well,
  // while a string variable is a C string and keeps only "a".
  Send(FourCC("W00z"), {std::string("abc"), 1, 0, 5});  // SetCharCode with code 0
  EXPECT_EQ(Variable(5), VariableValue(std::string("a")));
}


TEST_F(DispatcherTest, ATargetAtomRoutesTheResultsOfItsOwnParameterOnly) {
  movie.AddSpriteTrack(5);
  movie.AddTextTrack(6, "text");
  struct Case {
    const char* name;
    // Pairs of a parameter number, counted from 1, and the ID of the track its result should go
    // to.
    std::vector<std::pair<int32_t, host::TrackID>> targets;
    // A target that names no track falls back to the calling track, but one that names a text
    // track does not: the result is dropped, and 0 matches neither track checked below.
    host::TrackID expectedTrack;  // 0: written nowhere
    int32_t variable;             // a fresh one for each case
  };
  // Not16 ("nn"): parameter 2 is the result variable.
  const Case cases[] = {
      {"no TARG", {}, kCallingTrack, 7},
      {"TARG 2", {{2, 5}}, 5, 8},
      {"TARG 1 only", {{1, 5}}, kCallingTrack, 9},
      {"TARG 3 beyond the signature", {{3, 5}}, kCallingTrack, 10},
      {"TARG 2 names no track", {{2, 99}}, kCallingTrack, 11},
      {"TARG 2 is zero", {{2, 0}}, kCallingTrack, 12},
      {"TARG 2 names a text track", {{2, 6}}, 0, 13},
  };
  for (const Case& c : cases) {
    // Not16 flips the low 16 bits only: 0xFF00 becomes 0x00FF, which is 255.
    Send(FourCC("W00k"), {0xFF00, c.variable}, c.targets);
    // Both sprite tracks are checked in each case, so a result written to the right track and also
    // to the wrong one would fail.
    for (host::TrackID track : {kCallingTrack, host::TrackID{5}}) {
      if (track == c.expectedTrack)
        EXPECT_EQ(Variable(track, c.variable), VariableValue(255.0f)) << c.name;
      else
        EXPECT_EQ(Variable(track, c.variable), std::nullopt) << c.name << " in track " << track;
    }
  }
}

// The number written is the length of the stored text, 4 for "four". It goes to the variable named
// by parameter 2, so only a target atom on that parameter moves it.
TEST_F(DispatcherTest, ATargetAtomOnTheSecondParameterOfTwoRoutesTheGenericResult) {
  movie.AddSpriteTrack(5);
  StoreProbe(0x10000001, FourCC("Wrct"), "four");
  Send(FourCC("W105"), {0x10000001, 9}, {{2, 5}});  // GetStorage
  EXPECT_EQ(Variable(5, 9), VariableValue(4.0f));
  EXPECT_EQ(Variable(9), std::nullopt);
  // Now the atom sits on the object ID, which is no result, and the value lands in the calling
  // track. Variable 9 was still unset there, so the earlier send cannot have supplied it.
  Send(FourCC("W105"), {0x10000001, 9}, {{1, 5}});
  EXPECT_EQ(Variable(9), VariableValue(4.0f));
}

// The result variable is the third parameter here: 6 and 3 give 2, and 6 or 3 gives 7. An atom on
// an operand is ignored, and one on parameter 3 is followed.
TEST_F(DispatcherTest, ThreeParameterResultsFollowTheirOwnTargetAtom) {
  movie.AddSpriteTrack(5);
  Send(FourCC("W00i"), {6, 3, 7}, {{2, 5}});  // And16: the TARG of 'b' is not the result's
  EXPECT_EQ(Variable(7), VariableValue(2.0f));
  EXPECT_EQ(Variable(5, 7), std::nullopt);
  Send(FourCC("W00j"), {6, 3, 8}, {{3, 5}});  // Or16
  EXPECT_EQ(Variable(5, 8), VariableValue(7.0f));
  EXPECT_EQ(Variable(8), std::nullopt);
}

// Covers the choice of track when no target atom decides. A calling sprite track takes the results
// itself; a calling text track, or none at all, sends them to the sprite track named "Movie
// Variables".
class MovieVariablesTest : public DispatcherTest {
 protected:
  // Sends GetVersion from the calling track given; the sprite tracks that got the result.
  std::vector<host::TrackID> TracksWrittenFrom(host::Track* calling) {
    target.defaultTrack = calling;
    Send(FourCC("W00I"), {3});
    std::vector<host::TrackID> written;
    // Track indexes count from 1. The whole movie is searched, so an extra write to another sprite
    // track is reported too.
    for (int32_t index = 1; index <= movie.TrackCount(); ++index) {
      host::Track* track = movie.TrackAt(index);
      host::Media* media = track->GetMedia();
      if (media && media->AsSprite() && movie.Sprite(track->ID()).Variable(3))
        written.push_back(track->ID());
    }
    return written;
  }
};

TEST_F(MovieVariablesTest, OnlyTheExactNameIsTheDefault) {
  struct Case {
    const char* name;
    std::vector<std::string> spriteNames;  // sprite tracks 10, 11, ... in index order
    std::vector<host::TrackID> written;
  };
  const Case cases[] = {
      {"exact", {"Movie Variables"}, {10}},
      {"trailing blank", {"Movie Variables "}, {}},
      {"lower case", {"movie variables"}, {}},
      {"shorter", {"Movie Variable"}, {}},
      {"leading blank", {" Movie Variables"}, {}},
      {"first exact match wins", {"Movie Variables ", "Movie Variables", "Movie Variables"}, {11}},
      {"no name", {""}, {}},
  };
  for (const Case& c : cases) {
    // A new movie for each case, because variables and tracks left by the case before would
    // otherwise be counted.
    TestMovie fresh;
    player::PlayerTrack& text = fresh.AddTextTrack(2, "shown");
    for (size_t i = 0; i < c.spriteNames.size(); ++i)
      fresh.AddSpriteTrack(static_cast<host::TrackID>(10 + i), c.spriteNames[i]);
    target.movie = &fresh;
    std::vector<host::TrackID> written;
    // A text track calls, since a calling sprite track would keep the result and the name would
    // never matter.
    target.defaultTrack = &text;
    Send(FourCC("W00I"), {3});
    for (size_t i = 0; i < c.spriteNames.size(); ++i) {
      auto id = static_cast<host::TrackID>(10 + i);
      if (fresh.Sprite(id).Variable(3)) written.push_back(id);
    }
    EXPECT_EQ(written, c.written) << c.name;
    // The text must be unchanged: a result that finds no variables track is not written out as
    // text instead.
    EXPECT_EQ(text.Text()->TextAt(0), "shown") << c.name;
  }
  target.movie = &movie;
}

TEST_F(MovieVariablesTest, ACallingSpriteTrackKeepsItsOwnResults) {
  movie.AddSpriteTrack(10, "Movie Variables");
  // The named track is present and is still passed over.
  EXPECT_EQ(TracksWrittenFrom(movie.TrackByID(kCallingTrack)), (std::vector<host::TrackID>{kCallingTrack}));
}

TEST_F(MovieVariablesTest, ATextTrackWritesIntoTheMovieVariablesTrack) {
  movie.AddTextTrack(2, "shown");
  movie.AddSpriteTrack(10, "Movie Variables");
  EXPECT_EQ(TracksWrittenFrom(movie.TrackByID(2)), (std::vector<host::TrackID>{10}));
  EXPECT_EQ(Variable(10, 3), VariableValue(3.0f));
}

TEST_F(MovieVariablesTest, WithoutCallingTrackTheMovieVariablesTrackIsTheDefault) {
  movie.AddSpriteTrack(10, "Movie Variables");
  EXPECT_EQ(TracksWrittenFrom(nullptr), (std::vector<host::TrackID>{10}));
}

TEST_F(MovieVariablesTest, ATargetAtomStillWinsOverTheMovieVariablesTrack) {
  movie.AddTextTrack(2, "shown");
  movie.AddSpriteTrack(10, "Movie Variables");
  target.defaultTrack = movie.TrackByID(2);
  // The order of precedence is target atom, then calling sprite track, then the named track. The
  // atom belongs to parameter 1, the result variable of this command.
  Send(FourCC("W00I"), {3}, {{1, kCallingTrack}});
  EXPECT_EQ(Variable(kCallingTrack, 3), VariableValue(3.0f));
  EXPECT_EQ(Variable(10, 3), std::nullopt);
}

// ---- messages around the handler ----

TEST_F(DispatcherTest, TextLeftFromOutsideACommandIsDroppedUnshown) {
  Context().messages.Append("from the timer");
  Send(FourCC("W00D"), {1});  // ReturnZero: writes no message
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_TRUE(Context().messages.Empty());
}

TEST_F(DispatcherTest, WhatAHandlerWritesIsShownAfterItAndTheBufferEmptied) {
  // The old text must be cleared before the handler runs; clearing it only afterwards would show
  // "old new".
  Context().messages.Append("old ");
  Send(FourCC("W00U"), {std::string("new")});
  EXPECT_EQ(controller.shown, (std::vector<std::string>{"new"}));
  EXPECT_TRUE(Context().messages.Empty());
  Send(FourCC("W00D"), {1});
  EXPECT_EQ(controller.shown.size(), 1u);  // an empty buffer shows nothing
}

TEST_F(DispatcherTest, WithoutAControllerNothingIsFetchedOrShown) {
  // The controller is what evaluates parameters and shows text. Without it the command must still
  // leave the buffer empty, so nothing is carried over to a later command.
  target.controller = nullptr;
  Send(FourCC("W00U"), {std::string("lost")});
  EXPECT_TRUE(controller.fetches.empty());
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_TRUE(Context().messages.Empty());
}

TEST_F(DispatcherTest, TheWholeBufferCapacityReachesTheController) {
  std::string full(MessageBuffer::kCapacity, 'm');
  Send(FourCC("W00U"), {full});
  // 401 * 255 + 145 = 102400 bytes, the full capacity, with the remainder sent as a short last
  // piece.
  EXPECT_EQ(controller.shown.size(), 402u);  // 401 pieces of 255 and one of 145
  EXPECT_EQ(ShownText(), full);

  controller.shown.clear();
  // Text that does not fit is not cut to size: with 102401 bytes nothing is shown at all.
  Send(FourCC("W00U"), {full + "m"});  // one byte too many: dropped whole
  EXPECT_TRUE(controller.shown.empty());
}

}  // namespace
}  // namespace pelo::component_testing

namespace pelo::component_testing {
namespace {

// An 'x' parameter is one parameter fetched twice; its 'TARG' atom routes its result like
// any numeric parameter's, and takes nothing from the parameters around it.
TEST_F(DispatcherTest, ATargetAtomRoutesTheResultOfAnXParameter) {
  movie.AddSpriteTrack(5);
  movie.AddSpriteTrack(6);
  // The code in this action plays no part, since the signature is passed to EvaluateParameters
  // directly. The atoms send parameter 2 to track 5 and parameter 3 to track 6.
  WiredAction action = BuildAction(BigEndian(FourCC("W00I")), {{2, 5}, {3, 6}}, {7, 2.75f, 9, 4});
  Command command(Globals(), target, 0, 0);
  controller.expectedContainer = &action.container;
  controller.expectedAction = action.action;
  EvaluateParameters(command, "nxfn", action.container, action.action);
  // The arrays count from 0, so index 1 is parameter 2. Its value 2.75 is kept twice, cut to 2 as
  // the integer and whole as the float.
  EXPECT_EQ(command.integers[1], 2);
  EXPECT_EQ(command.floats[1], 2.75f);
  EXPECT_EQ(command.media[0], movie.Track(kCallingTrack).GetMedia());
  EXPECT_EQ(command.media[1], movie.Track(5).GetMedia());
  // An 'f' parameter has no result variable: its 'TARG' atom is not read.
  EXPECT_EQ(command.media[2], movie.Track(kCallingTrack).GetMedia());
  EXPECT_EQ(command.media[3], movie.Track(kCallingTrack).GetMedia());
  // The integer half names the variable and the media entry names the track, so 1.5 goes to
  // variable 2 of track 5.
  command.WriteNumber(1, 1.5f);
  EXPECT_EQ(Variable(5, 2), VariableValue(1.5f));
  EXPECT_EQ(Variable(2), std::nullopt);
}

}  // namespace
}  // namespace pelo::component_testing
