// The object base: message levels, the method frame, trace and watch targets, reference
// counting, storage text, cookies, and the nine generic commands every class answers.

#include "objects/pelo_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/instance_globals.h"
#include "component_fixture.h"

namespace pelo::component_testing {
namespace {

// Messages pass a level check, then go to the context's buffer and to the object's trace target,
// while a changing method also puts its final state on the watch target. One fixture calls a Probe
// directly; the other sends commands by code and object ID, then reads script variables and shown
// text. The report level lives in the shared context, so tests set it before the call they
// measure. These constants are the texts both groups expect.
const std::string kState = "<Probe><Label>p</Label></Probe>";
// A changing Poke adds one plus to the label, so repeated calls give p, p+, p++.
const std::string kChangedState = "<Probe><Label>p+</Label></Probe>";
// Callers pass "Bad poke" alone; the class prefix, method name, " Error: ", the period and the
// carriage return are added around it.
const std::string kPokeError = "PROBE::Poke Error: Bad poke.\r";

// The two tracks start with different text, empty and "old", so a test can tell a track that was
// emptied from one that was never touched. Only the probe is given a movie; both targets reach
// their tracks without one of their own.
class ObjectBaseTest : public ::testing::Test {
 protected:
  ObjectBaseTest() {
    traceTrack = &movie.AddTextTrack(7, "");
    watchTrack = &movie.AddTextTrack(8, "old");
    probe.SetMovie(&movie);
    target.ResolveTo(traceTrack);
    watcher.ResolveTo(watchTrack);
  }

  // The text is copied out, so clearing the buffer later doesn't change a result already taken.
  std::string Messages() const { return std::string(context.messages.Text()); }
  std::string Shown(player::PlayerTrack* track) { return *track->Text()->TextAt(0); }

  std::vector<std::string> deaths;
  // Context and movie stand before the probes because members are destroyed in reverse order, and
  // the probes keep the addresses of both.
  ObjectContext context;
  TestMovie movie;
  player::PlayerTrack* traceTrack;
  player::PlayerTrack* watchTrack;
  Probe probe{&context, FourCC("Wlst"), "p"};
  Probe target{&context, FourCC("Wtrg"), "trace target"};  // its movie stays null
  Probe watcher{&context, FourCC("Wtrg"), "watch target"};
};

// ---- levels and the method frame ----

TEST_F(ObjectBaseTest, AMethodWritesWhatTheReportLevelAdmits) {
  struct Case {
    int32_t level;
    bool changes;
    const char* error;
    std::string expected;
  };
  const std::string entry = "PROBE::Poke\r";
  // Errors need level 1, the method name level 3 and the states level 4; level 2 adds nothing for
  // Poke. "Out: " appears after a change only, but the extra carriage return that ends a level 4
  // block comes either way. Level 4 reading without an error thus gives the name, "In: " and an
  // empty line.
  const Case cases[] = {
      {-1, true, "Bad poke", ""},
      {0, true, "Bad poke", ""},
      {1, true, "Bad poke", kPokeError},
      {2, true, "Bad poke", kPokeError},
      {3, true, "Bad poke", entry + kPokeError},
      {4, true, "Bad poke", entry + "In: " + kState + "\r" + kPokeError + "Out: " + kChangedState + "\r\r"},
      {2, false, nullptr, ""},
      {3, false, nullptr, entry},
      {4, false, nullptr, entry + "In: " + kState + "\r\r"},
      {4, true, nullptr, entry + "In: " + kState + "\rOut: " + kChangedState + "\r\r"},
  };
  for (const Case& c : cases) {
    // A new probe for each row keeps the starting label at p, since a changing Poke would
    // otherwise pass its plus on to the next row.
    Probe fresh(&context, FourCC("Wlst"), "p");
    context.messages.Clear();
    context.messageReportLevel = c.level;
    fresh.Poke(c.changes, c.error);
    EXPECT_EQ(Messages(), c.expected) << "level " << c.level << (c.changes ? " changing" : " reading");
  }
}

TEST_F(ObjectBaseTest, TheObjectTraceLevelOverridesTheReportLevel) {
  struct Case {
    int32_t traceLevel;
    int32_t reportLevel;
    std::string expected;
  };
  // Zero means the object has no level of its own and the report level counts. Any other value
  // replaces it in both directions: 1 under -1 still writes the error, and -1 under 4 writes
  // nothing.
  const Case cases[] = {
      {-1, 4, ""},
      {-5, 1, ""},
      {1, -1, kPokeError},
      {1, 4, kPokeError},
      {3, -1, "PROBE::Poke\r" + kPokeError},
      {0, 1, kPokeError},
      {0, -1, ""},
  };
  for (const Case& c : cases) {
    Probe fresh(&context, FourCC("Wlst"), "p");
    fresh.SetTraceLevel(c.traceLevel);
    context.messages.Clear();
    context.messageReportLevel = c.reportLevel;
    fresh.Poke(false, "Bad poke");
    EXPECT_EQ(Messages(), c.expected) << c.traceLevel << " under " << c.reportLevel;
  }
}

TEST_F(ObjectBaseTest, DebugStringWritesTheStateAtLevelTwo) {
  const std::string entry = "PROBE::DebugString\r";
  const std::string state = "In: " + kState + "\r";
  // Indexed by level. At level 4 the state appears twice, once from the method frame and once from
  // DebugString itself, and the two closing carriage returns likewise belong to one each.
  const std::string expected[] = {"", "", state + "\r", entry + state + "\r", entry + state + state + "\r\r"};
  for (int32_t level = 0; level <= 4; ++level) {
    context.messages.Clear();
    context.messageReportLevel = level;
    probe.DebugString();
    EXPECT_EQ(Messages(), expected[level]) << level;
  }
}

TEST_F(ObjectBaseTest, GetAsStringReturnsTheStorageTextAndTracesIt) {
  const std::string entry = "PROBE::GetAsString\r";
  // The returned text is the same at each level. Level 4 adds it to the messages a second time,
  // without "In: ", between the frame's opening state and its closing carriage return.
  const std::string expected[] = {"", "", "", entry, entry + "In: " + kState + "\r" + kState + "\r\r"};
  for (int32_t level = 0; level <= 4; ++level) {
    context.messages.Clear();
    context.messageReportLevel = level;
    EXPECT_EQ(probe.GetAsString(), kState);
    EXPECT_EQ(Messages(), expected[level]) << level;
  }
}

TEST_F(ObjectBaseTest, MessageNumbersAreSignedDecimal) {
  context.messageReportLevel = 1;
  probe.AppendMessageNumber(1, "Count: ", -5);
  // INT32_MIN has no positive counterpart in 32 bits, so a conversion that merely negates the
  // value would overflow here.
  probe.AppendMessageNumber(1, " min ", INT32_MIN);
  // Label and number are gated together, so neither part appears. The spaces in the result come
  // from the labels; no separator or line end is added.
  probe.AppendMessageNumber(2, " hidden ", 7);
  EXPECT_EQ(Messages(), "Count: -5 min -2147483648");
}

TEST_F(ObjectBaseTest, ATextThatDoesNotFitIsDroppedWhole) {
  context.messageReportLevel = 1;
  // Five characters stay free. Six are refused without writing a part of them, and five then fit
  // exactly, so the capacity itself is an allowed length.
  context.messages.Append(std::string(MessageBuffer::kCapacity - 5, '.'));
  probe.AppendMessage(1, "123456");
  EXPECT_EQ(context.messages.Length(), MessageBuffer::kCapacity - 5);
  probe.AppendMessage(1, "12345");
  EXPECT_EQ(context.messages.Length(), MessageBuffer::kCapacity);
}

// ---- trace and watch targets ----

TEST_F(ObjectBaseTest, TheTraceTargetReceivesEveryMessageTheObjectWrites) {
  context.messageReportLevel = 1;
  probe.SetTraceTarget(&target);
  probe.Poke(false, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), kPokeError);
  // The trace target is an additional destination: the buffer receives the same text.
  EXPECT_EQ(Messages(), kPokeError);
}

TEST_F(ObjectBaseTest, TheTraceTargetIsACopyTakenWhenItIsSet) {
  context.messageReportLevel = 1;
  probe.SetTraceTarget(&target);
  // Pointing the original elsewhere has no effect on the probe until SetTraceTarget is called
  // again.
  target.ResolveTo(watchTrack);  // changes the original only
  probe.Poke(false, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), kPokeError);
  EXPECT_EQ(Shown(watchTrack), "old");
}

TEST_F(ObjectBaseTest, TheTraceTargetUsesTheObjectsMovie) {
  context.messageReportLevel = 1;
  probe.SetTraceTarget(&target);
  // The movie is taken from the probe when a message is written, not when the target is set.
  // Removing it afterwards silences the track while the buffer still gets the error.
  probe.SetMovie(nullptr);
  probe.Poke(false, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), "");
  EXPECT_EQ(Messages(), kPokeError);
}

TEST_F(ObjectBaseTest, TheTraceTargetStillReceivesWhatTheFullBufferDrops) {
  context.messageReportLevel = 1;
  // The buffer is full before the error is written. Delivery to the trace track doesn't depend on
  // the buffer accepting the text.
  context.messages.Append(std::string(MessageBuffer::kCapacity, '.'));
  probe.SetTraceTarget(&target);
  probe.Poke(false, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), kPokeError);
  EXPECT_EQ(context.messages.Length(), MessageBuffer::kCapacity);
}

TEST_F(ObjectBaseTest, ASilencedObjectWritesNothingToItsTraceTarget) {
  context.messageReportLevel = 4;
  probe.SetTraceTarget(&target);
  // The object's level is checked ahead of both destinations, so -1 stops the track as well as the
  // buffer.
  probe.SetTraceLevel(-1);
  probe.Poke(true, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), "");
  EXPECT_EQ(Messages(), "");
}

TEST_F(ObjectBaseTest, OnlyATargetCanBeATraceTarget) {
  context.messageReportLevel = 1;
  Probe point(&context, FourCC("Wpnt"), "point");
  point.ResolveTo(traceTrack);  // resolves, but is no Target
  // Both entries are cast because the elements of a braced list in a range loop must share one
  // type.
  for (const PeloObject* replacement : {static_cast<const PeloObject*>(&point), static_cast<const PeloObject*>(nullptr)}) {
    // A valid target is set first in each round. The empty track then proves that the replacement
    // removed it; a rejected argument clears the target and doesn't leave the old one in force.
    probe.SetTraceTarget(&target);
    probe.SetTraceTarget(replacement);
    probe.Poke(false, "Bad poke");
  }
  EXPECT_EQ(Shown(traceTrack), "");
}

TEST_F(ObjectBaseTest, TheWatchTargetShowsOnlyTheLatestState) {
  context.messageReportLevel = 4;
  probe.SetWatchTarget(&watcher);
  probe.Poke(true);
  EXPECT_EQ(Shown(watchTrack), "Out: " + kChangedState + "\r");
  // The second change replaces the track's text and doesn't append to it, unlike the message
  // buffer, which keeps both states.
  probe.Poke(true);
  EXPECT_EQ(Shown(watchTrack), "Out: <Probe><Label>p++</Label></Probe>\r");
  probe.Poke(false);  // a reading method leaves the watch track alone
  EXPECT_EQ(Shown(watchTrack), "Out: <Probe><Label>p++</Label></Probe>\r");
  EXPECT_EQ(Shown(traceTrack), "");
}

TEST_F(ObjectBaseTest, TheWatchTargetIsEmptiedWhenTheStateIsNotWritten) {
  struct Case {
    const char* name;
    int32_t level;
    bool fillBuffer;
  };
  // The state is missing for two reasons: level 3 doesn't admit it, or level 4 does but the full
  // buffer drops it. Both empty the track, so it never keeps showing an outdated state. This
  // differs from the trace target, which still receives dropped text.
  const Case cases[] = {{"state level not admitted", 3, false}, {"buffer full", 4, true}};
  for (const Case& c : cases) {
    // Restoring "old" makes the second row prove its own emptying and not inherit the first row's
    // result.
    watchTrack->Text()->ReplaceTextAt(0, "old");
    context.messages.Clear();
    if (c.fillBuffer) context.messages.Append(std::string(MessageBuffer::kCapacity, '.'));
    context.messageReportLevel = c.level;
    probe.SetWatchTarget(&watcher);
    probe.Poke(true);
    EXPECT_EQ(Shown(watchTrack), "") << c.name;
  }
}

TEST_F(ObjectBaseTest, ACloneHasItsOwnCopiesOfTheBase) {
  // With the context silent, whatever the clone writes must come from the trace level of 1 copied
  // from the probe.
  context.messageReportLevel = -1;
  probe.SetTraceLevel(1);
  probe.SetTraceTarget(&target);
  probe.SetWatchTarget(&watcher);
  ObjectRef clone = probe.Clone();
  EXPECT_EQ(clone->TraceLevel(), 1);
  EXPECT_EQ(clone->Context(), &context);
  EXPECT_EQ(clone->Movie(), &movie);
  probe.SetTraceTarget(nullptr);  // the clone's copy stays
  // The cast relies on Clone returning an object of the same class. Both copied targets respond:
  // the error reaches the trace track, and the watch track loses its "old".
  static_cast<Probe&>(*clone).Poke(true, "Bad poke");
  EXPECT_EQ(Shown(traceTrack), kPokeError);
  EXPECT_EQ(Shown(watchTrack), "");  // level 4 is not admitted at trace level 1
}

// ---- reference counting ----

TEST(ObjectReferenceTest, TheLastReleaseDestroys) {
  std::vector<std::string> deaths;
  ObjectContext context;
  // A new object starts at zero with no owner, so the first ObjectRef takes it over and no delete
  // appears in the test. The deaths list is declared earlier because the destructor adds the label
  // to it.
  auto* probe = new Probe(&context, FourCC("Wlst"), "counted", &deaths);
  EXPECT_EQ(probe->ReferenceCount(), 0);
  {
    ObjectRef first(probe);
    EXPECT_EQ(probe->ReferenceCount(), 1);
    ObjectRef second = first;
    EXPECT_EQ(probe->ReferenceCount(), 2);
    // Moving hands over the existing count, so it stays at 2 where a copy would raise it to 3.
    ObjectRef moved = std::move(second);
    EXPECT_EQ(probe->ReferenceCount(), 2);
    // A manual Retain counts like another reference and needs its own Release. Without that
    // Release, the count would stop at 1 when the scope ends and the object would never be
    // destroyed.
    probe->Retain();
    EXPECT_EQ(probe->ReferenceCount(), 3);
    probe->Release();
    EXPECT_TRUE(deaths.empty());
  }
  EXPECT_EQ(deaths, (std::vector<std::string>{"counted"}));
}

// ---- storage text ----

TEST_F(ObjectBaseTest, OnlyARootNamedAfterTheClassIsRead) {
  struct Case {
    const char* text;
    const char* label;
  };
  // A root that doesn't match exactly, in case too, or that is never closed leaves the label empty
  // even if the inner Label is complete. Unknown elements inside a valid root are skipped.
  const Case cases[] = {
      {"<Probe><Label>read</Label></Probe>", "read"},
      {"<Probe><Other>x</Other><Label>second</Label></Probe>", "second"},
      {"<probe><Label>case</Label></probe>", ""},
      {"<List><Label>other class</Label></List>", ""},
      {"<Probe><Label>cut short</Label>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // One probe serves all rows, so an empty label after "second" shows that the old state was
    // cleared before reading.
    probe.SetFromString(c.text);
    EXPECT_EQ(probe.Label(), c.label) << c.text;
  }
}

// ---- cookies ----

TEST_F(ObjectBaseTest, CookieMethodsReportAMissingStoreOrCookie) {
  context.messageReportLevel = 1;
  probe.StoreInCookie("app", "data");
  probe.SetFromCookie("app", "data");
  EXPECT_EQ(Messages(), "PROBE::StoreInCookie Error: Bad Cookies.\rPROBE::SetFromCookie Error: Bad Cookies.\r");

  RecordingCookieStore cookies;
  // With a store present, the error changes from "Bad Cookies" to "No Cookie", which separates a
  // missing store from a missing entry.
  context.cookieStore = &cookies;
  context.messages.Clear();
  probe.SetFromCookie("app", "data");
  EXPECT_EQ(Messages(), "PROBE::SetFromCookie Error: No Cookie.\r");
  // A missing cookie leaves the state alone, in contrast to SetFromString, which clears it when
  // the text is unusable.
  EXPECT_EQ(probe.Label(), "p");

  context.messages.Clear();
  probe.StoreInCookie("app", "data");
  EXPECT_EQ(Messages(), "");
  ASSERT_EQ(cookies.stored.size(), 1u);
  EXPECT_EQ(cookies.stored[0].text, kState);
  // Changing the label to p+ first means that p afterwards can only have come from the stored
  // text.
  probe.Poke(true);
  probe.SetFromCookie("app", "data");
  EXPECT_EQ(probe.Label(), "p");
}

// The closing steps run whether or not the cookie was found: after the error, the unchanged state
// is written as "Out: " and the watch track is refreshed with it.
TEST_F(ObjectBaseTest, AFailedSetFromCookieStillEndsAsAChange) {
  context.messageReportLevel = 4;
  RecordingCookieStore cookies;
  context.cookieStore = &cookies;
  probe.SetWatchTarget(&watcher);
  probe.SetFromCookie("app", "none");
  EXPECT_EQ(Messages(), "PROBE::SetFromCookie\rIn: " + kState + "\rPROBE::SetFromCookie Error: No Cookie.\rOut: " +
                            kState + "\r\r");
  EXPECT_EQ(Shown(watchTrack), "Out: " + kState + "\r");
}

// ---- the generic commands ----

class GenericCommandTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    movie.AddTextTrack(7, "");
  }
  std::string TrackText(host::TrackID id) { return *movie.Text(id).TextAt(0); }
  // The Wtrg code is what lets the stored probe be accepted as a trace or watch target. The track
  // must already be in the movie, as 7 is after SetUp.
  Probe& TargetProbe(ObjectID id, host::TrackID track) {
    Probe& probe = StoreProbe(id, FourCC("Wtrg"), "target");
    probe.ResolveTo(movie.TrackByID(track));
    return probe;
  }
};

// A command meant for a list is sent to a rectangle's ID. The mismatch is reported but doesn't
// stop the command: variable 3 still gets the text, and at level 0 the same happens without a
// report.
TEST_F(GenericCommandTest, GetAsStringOfAnotherClassReportsTheMismatchAndStillAnswers) {
  StoreProbe(0x10000001, FourCC("Wrct"), "p");
  SetMessageLevel(1);
  Send(FourCC("W906"), {0x10000001, 3});
  EXPECT_EQ(ShownText(), "Type mismatch error. Expecting (List) but got (Rectangle).");
  EXPECT_EQ(Variable(3), VariableValue(kState));

  controller.shown.clear();
  SetMessageLevel(0);
  Send(FourCC("W906"), {0x10000001, 4});
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_EQ(Variable(4), VariableValue(kState));
}

// An unused ID in first position makes the command create the object, give it the movie and then
// answer from it. The assertion must precede the checks that dereference the pointer.
TEST_F(GenericCommandTest, GetAsStringOnANewIDCreatesAnObjectOfTheLettersClass) {
  Send(FourCC("W906"), {0x18000007, 3});
  PeloObject* created = Globals().objects.Find(0x18000007);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetTypeCode(), FourCC("Wlst"));
  EXPECT_EQ(created->Movie(), &movie);
  EXPECT_EQ(Variable(3), VariableValue(created->GetStorageText()));
}

TEST_F(GenericCommandTest, GetStorageWritesTheSizeAsANumber) {
  StoreProbe(0x10000001, FourCC("Wrct"), "seven!!");
  Send(FourCC("W105"), {0x10000001, 3});
  // The probe's storage equals its label length, seven characters here, and reaches the script as
  // a float.
  EXPECT_EQ(Variable(3), VariableValue(7.0f));
}

TEST_F(GenericCommandTest, TheObjectTraceLevelDecidesWhatDebugStringShows) {
  StoreProbe(0x10000001, FourCC("Wrct"), "p");
  const std::string debug = "In: " + kState + "\r\r";
  struct Case {
    int32_t reportLevel;
    int32_t traceLevel;
    std::string shown;
  };
  // Each row gives the report level, then the object's level. In the first two rows zero defers to
  // the report level, so 2 shows the state and 1 doesn't; in the others the object's level decides
  // alone.
  const Case cases[] = {
      {2, 0, debug}, {1, 0, ""}, {4, -1, ""}, {4, 1, ""}, {-1, 2, debug},
  };
  for (const Case& c : cases) {
    SetMessageLevel(c.reportLevel);
    Send(FourCC("W107"), {0x10000001, c.traceLevel});
    // Clearing between the two commands keeps anything shown by W107 out of the text expected from
    // W104.
    controller.shown.clear();
    Send(FourCC("W104"), {0x10000001});
    EXPECT_EQ(ShownText(), c.shown) << c.reportLevel << " " << c.traceLevel;
  }
}

TEST_F(GenericCommandTest, SetTraceTargetTakesATargetAndNothingElse) {
  StoreProbe(0x10000001, FourCC("Wrct"), "p");
  TargetProbe(0x12000001, 7);
  StoreProbe(0x16000001, FourCC("Wpnt"), "point");
  SetMessageLevel(2);
  Send(FourCC("W108"), {0x10000001, 0x12000001});
  Send(FourCC("W104"), {0x10000001});
  EXPECT_EQ(TrackText(7), "In: " + kState + "\r\r");

  for (int32_t other : {0x16000001, 0x12000099}) {  // a point; an ID that holds nothing
    movie.Text(7).ReplaceTextAt(0, "");
    // The valid target is set again first, so an empty track means that the second W108 removed it
    // and not that none was set.
    Send(FourCC("W108"), {0x10000001, 0x12000001});
    Send(FourCC("W108"), {0x10000001, other});
    Send(FourCC("W104"), {0x10000001});
    EXPECT_EQ(TrackText(7), "") << std::hex << other;
  }
  // Looking up a target never creates one, unlike the object ID in first position.
  EXPECT_EQ(Globals().objects.Find(0x12000099), nullptr);
}

TEST_F(GenericCommandTest, SetWatchTargetShowsTheStateAfterAChange) {
  RecordingCookieStore cookies;
  cookies.cookies[{"app", "data"}] = "<Probe><Label>from cookie</Label></Probe>";
  Context().cookieStore = &cookies;
  StoreProbe(0x10000001, FourCC("Wrct"), "p");
  TargetProbe(0x12000001, 7);
  SetMessageLevel(4);
  Send(FourCC("W109"), {0x10000001, 0x12000001});
  // Loading the cookie serves as the changing command here; at level 4 its final state goes to the
  // watch track.
  Send(FourCC("W102"), {0x10000001, std::string("app"), std::string("data")});
  EXPECT_EQ(TrackText(7), "Out: <Probe><Label>from cookie</Label></Probe>\r");
  // The store is a local that is destroyed before the fixture is torn down, so the context must
  // let go of its address first.
  Context().cookieStore = nullptr;
}

TEST_F(GenericCommandTest, SetFromObjectLooksTheSourceUpWithoutCreating) {
  Probe& probe = StoreProbe(0x10000001, FourCC("Wrct"), "p");
  Probe& source = StoreProbe(0x1D000001, FourCC("Wtxt"), "source");
  Send(FourCC("W101"), {0x10000001, 0x18000042});
  // The method is called even when the source ID holds nothing, with null as its argument, so each
  // class's SetFromObject has to accept null.
  EXPECT_EQ(probe.setFromObjectCalls, 1);
  EXPECT_EQ(probe.setFrom, nullptr);
  EXPECT_EQ(Globals().objects.Find(0x18000042), nullptr);
  Send(FourCC("W101"), {0x10000001, 0x1D000001});
  EXPECT_EQ(probe.setFrom, &source);
}

TEST_F(GenericCommandTest, CookieCommandsPassTheirIDsAndReportFailures) {
  StoreProbe(0x10000001, FourCC("Wrct"), "p");
  SetMessageLevel(1);
  Send(FourCC("W103"), {0x10000001, std::string("app"), std::string("data")});
  EXPECT_EQ(ShownText(), "PROBE::StoreInCookie Error: Bad Cookies.\r");

  RecordingCookieStore cookies;
  Context().cookieStore = &cookies;
  controller.shown.clear();
  Send(FourCC("W103"), {0x10000001, std::string("app"), std::string("data")});
  EXPECT_TRUE(controller.shown.empty());
  EXPECT_EQ(cookies.cookies[std::make_pair(std::string("app"), std::string("data"))], kState);

  Send(FourCC("W102"), {0x10000001, std::string("app"), std::string("")});  // empty data ID: no cookie
  EXPECT_EQ(ShownText(), "PROBE::SetFromCookie Error: No Cookie.\r");
  // Calling back() on an empty vector is undefined, so the test must stop here if the store was
  // never asked.
  ASSERT_FALSE(cookies.read.empty());
  // The empty string reaches the store as an absent data ID and not as an empty one.
  EXPECT_EQ(cookies.read.back().dataID, std::nullopt);
  Context().cookieStore = nullptr;
}

}  // namespace
}  // namespace pelo::component_testing
