// The entry point: selectors, what open creates and what close releases.

#include "component/entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/list.h"
#include "component/instance_globals.h"
#include "component_fixture.h"

namespace pelo::component_testing {
namespace {

// Calls the component's entry point with its selectors and checks both the answer and the state
// left behind. Open attaches a block of globals to an instance, later calls receive that block
// beside their parameters, and close releases its objects, removes its timer and saves the cookie
// store. Parameters travel as unsigned machine words, so signed selectors and pointers are cast on
// the way in. The fixture's own instance is already open when a test starts; tests that need a
// second open one open and close it themselves.
uintptr_t AsParameter(intptr_t value) { return static_cast<uintptr_t>(value); }

// Leaves the message level at the -1 of a fresh instance; a test that depends on the level sets it
// itself.
class EntryTest : public ComponentFixture {};

// The supported selectors are -1 to -6 and -9, with a gap at -7 and -8. The question arrives as an
// unsigned word, so the component has to read it back as a signed number.
TEST_F(EntryTest, CanDoAnswersOneForTheSevenSupportedSelectors) {
  struct Case {
    intptr_t asked;
    ComponentResult answer;
  };
  const Case cases[] = {{-1, 1}, {-2, 1}, {-3, 1}, {-4, 1}, {-5, 1}, {-6, 1}, {-7, 0}, {-8, 0},
                        {-9, 1}, {-10, 0}, {5, 0}, {0, 0}, {-12, 0}, {1, 0}};
  for (const Case& c : cases) EXPECT_EQ(Call(selector::kCanDo, AsParameter(c.asked)), c.answer) << c.asked;
}

TEST_F(EntryTest, VersionIsOnePointThreeWhateverTheParameters) {
  EXPECT_EQ(Call(selector::kVersion), 0x00010003);
  EXPECT_EQ(Call(selector::kVersion, 12345), 0x00010003);
  // The version can be asked before any instance is open: null globals are accepted.
  ComponentParameters params;
  params.what = selector::kVersion;
  EXPECT_EQ(PeloComponent(params, nullptr), 0x00010003);
}

TEST_F(EntryTest, UnsupportedSelectorsAnswerBadSelectorAndChangeNothing) {
  SetMessageLevel(3);
  for (int16_t unsupported : {int16_t{3}, int16_t{-12}, int16_t{-7}, int16_t{-8}, int16_t{0}, int16_t{-10}, int16_t{32767},
                              int16_t{-32768}}) {
    // The parameter 77 would be taken for an instance pointer if one of these selectors strayed
    // into open or target, and the checks below would notice the change.
    EXPECT_EQ(Call(unsupported, 77), result::kBadSelector) << unsupported;
  }
  EXPECT_EQ(Globals().componentInstance, static_cast<host::ComponentInstance*>(&instance));
  EXPECT_EQ(Context().messageReportLevel, 3);
  EXPECT_EQ(instance.GlobalsSettings(), 1);
}

TEST_F(EntryTest, RegisterAgrees) { EXPECT_EQ(Call(selector::kRegister), result::kNoError); }

TEST_F(EntryTest, TargetRecordsTheNewComponentInstance) {
  player::PlayerInstance delegate(host);
  // The pointer is converted to the interface type before it becomes a word, because the component
  // reads the word back as that type and a derived object's address may differ from its base's.
  EXPECT_EQ(Call(selector::kTarget, reinterpret_cast<uintptr_t>(static_cast<host::ComponentInstance*>(&delegate))),
            result::kNoError);
  EXPECT_EQ(Globals().componentInstance, static_cast<host::ComponentInstance*>(&delegate));
}

TEST_F(EntryTest, AFreshInstanceIsSilentAndEmpty) {
  ASSERT_NE(instance.Globals(), nullptr);
  EXPECT_EQ(instance.GlobalsSettings(), 1);
  PeloGlobals& globals = Globals();
  EXPECT_EQ(globals.componentInstance, static_cast<host::ComponentInstance*>(&instance));
  EXPECT_EQ(globals.host, static_cast<host::Host*>(&host));
  EXPECT_EQ(globals.objects.Size(), 0u);
  EXPECT_EQ(globals.lastStatisticsResetTick, 0u);
  ASSERT_NE(globals.context, nullptr);
  EXPECT_EQ(Context().messageReportLevel, -1);
  EXPECT_TRUE(Context().messages.Empty());
  EXPECT_EQ(Context().messageTrackID, 0);
  EXPECT_EQ(Context().messageLineCount, 0);
  EXPECT_EQ(Context().host, static_cast<host::Host*>(&host));
  EXPECT_FALSE(globals.eventTimer.timer.has_value());
  EXPECT_TRUE(globals.eventTimer.runningEvents.Empty());
  // Opening creates no timer; that waits for InstallEventTimer.
  EXPECT_EQ(host.Timers().TimerCount(), 0u);
}

TEST_F(EntryTest, TwoInstancesKeepSeparateGlobals) {
  player::PlayerInstance second(host);
  ComponentParameters params;
  params.what = selector::kOpen;
  params.params[0] = reinterpret_cast<uintptr_t>(static_cast<host::ComponentInstance*>(&second));
  // Open gets null globals, since the block does not exist yet, and leaves the new one in the
  // instance, where the next lines find it.
  ASSERT_EQ(PeloComponent(params, nullptr), result::kNoError);
  ASSERT_NE(second.Globals(), nullptr);
  EXPECT_NE(second.Globals(), instance.Globals());

  // Raising the level in one instance must leave the other at its initial -1.
  SetMessageLevel(4);
  EXPECT_EQ(static_cast<PeloGlobals*>(second.Globals())->context->messageReportLevel, -1);

  // The same parameter record is used again with only the selector changed; close finds its block
  // through the second argument.
  params.what = selector::kClose;
  EXPECT_EQ(PeloComponent(params, second.Globals()), result::kNoError);
}

TEST_F(EntryTest, CloseWithoutGlobalsDoesNothing) {
  ComponentParameters params;
  params.what = selector::kClose;
  EXPECT_EQ(PeloComponent(params, nullptr), result::kNoError);
}

TEST_F(EntryTest, OpenWithoutAnInstanceCreatesNothing) {
  ComponentParameters params;
  params.what = selector::kOpen;
  // With no instance to hold the globals, open fails with kMemoryFull.
  EXPECT_EQ(PeloComponent(params, nullptr), result::kMemoryFull);
}

TEST_F(EntryTest, ExecuteWithoutGlobalsOrRecordsReturnsZero) {
  WiredAction action = BuildAction(BigEndian(FourCC("W001")));
  ComponentParameters params;
  params.what = selector::kExecuteWiredAction;
  // The call takes the container, the action atom and the target record, in this order. W001 beeps
  // when it runs, so a beep count of 0 proves that the command was never reached.
  params.params[0] = reinterpret_cast<uintptr_t>(&action.container);
  params.params[1] = static_cast<uintptr_t>(action.action);
  params.params[2] = reinterpret_cast<uintptr_t>(&target);
  EXPECT_EQ(PeloComponent(params, nullptr), 0);
  EXPECT_EQ(host.System().BeepCount(), 0);

  params.params[2] = 0;
  EXPECT_EQ(PeloComponent(params, instance.Globals()), 0);
  // The target is back and the container is now missing, so each of the two records is tested as
  // the only one absent.
  params.params[0] = 0;
  params.params[2] = reinterpret_cast<uintptr_t>(&target);
  EXPECT_EQ(PeloComponent(params, instance.Globals()), 0);
  EXPECT_EQ(host.System().BeepCount(), 0);
}

TEST_F(EntryTest, ExecuteReturnsZeroForKnownAndUnknownCodes) {
  // The beep is the only sign that the command ran, because known and unknown codes both return 0.
  EXPECT_EQ(Send(FourCC("W001")), 0);
  EXPECT_EQ(host.System().BeepCount(), 1);
  EXPECT_EQ(Send(FourCC("W00H")), 0);
  EXPECT_EQ(Send(0), 0);
  EXPECT_EQ(Send(FourCC("zzzz")), 0);
}

TEST_F(EntryTest, CloseReleasesTheObjectsInAscendingObjectIDOrder) {
  // Inserted out of order; the table keeps them sorted and releases them in that order.
  StoreProbe(0x1D000002, FourCC("Wtxt"), "text 0x1D000002");
  StoreProbe(0x18000001, FourCC("Wlst"), "list 0x18000001");
  // The IDs must be compared as unsigned numbers: as a signed one, 0xFF000000 would be negative
  // and come first instead of last.
  StoreProbe(0xFF000000, 0, "top 0xFF000000");
  StoreProbe(0x10000005, FourCC("Wrct"), "rectangle 0x10000005");
  StoreProbe(0x18000000, FourCC("Wlst"), "list 0x18000000");
  // Nothing has been destroyed by storing, so the deaths listed below all come from Close.
  ASSERT_TRUE(deaths.empty());
  Close();
  EXPECT_EQ(deaths, (std::vector<std::string>{"rectangle 0x10000005", "list 0x18000000", "list 0x18000001",
                                              "text 0x1D000002", "top 0xFF000000"}));
}

TEST_F(EntryTest, CloseSavesTheCookieStore) {
  RecordingCookieStore cookies;
  Context().cookieStore = &cookies;
  Close();
  EXPECT_EQ(cookies.saves, 1);
}

TEST_F(EntryTest, TheEventTimerIsInstalledOnceAndRemovedAtClose) {
  TestMovie otherMovie;
  host::TargetRecord other{&otherMovie, &controller, nullptr};
  // The second call names another movie and must change nothing: one timer stays, bound to the
  // first target.
  InstallEventTimer(Globals(), target);
  InstallEventTimer(Globals(), other);
  // First firing after one second (60 ticks), then every second.
  std::vector<player::TimerLoop::Schedule> schedules = host.Timers().Schedules();
  ASSERT_EQ(schedules.size(), 1u);
  EXPECT_EQ(schedules[0].due, 60u);
  EXPECT_EQ(schedules[0].interval, 60u);
  // The first installation fixes the movie and controller.
  EXPECT_EQ(Globals().eventTimer.movie.get(), &movie);
  EXPECT_EQ(Globals().eventTimer.controller, &controller);
  host.Timers().Advance(60);  // an empty running list: nothing to do, nothing breaks
  // Fired at tick 60, the timer is due again 60 ticks later, at 120.
  EXPECT_EQ(host.Timers().Schedules()[0].due, 120u);
  Close();
  EXPECT_EQ(host.Timers().TimerCount(), 0u);
  // Close removes the timer once, although it was installed by two calls.
  EXPECT_EQ(host.Timers().RemovalCount(), 1u);
}

TEST_F(EntryTest, CloseWithoutATimerRemovesNone) {
  Close();
  EXPECT_EQ(host.Timers().RemovalCount(), 0u);
}

}  // namespace
}  // namespace pelo::component_testing

namespace pelo::component_testing {
namespace {

// An allocation failure inside a command never unwinds into the host: the call returns
// as every call does, what the command wrote so far is dropped, and the next command runs.
TEST_F(EntryTest, AFailureThatThrowsEndsTheCommandQuietly) {
  // Messages are let through, so an empty buffer afterwards means that the text was dropped and
  // not merely filtered.
  SetMessageLevel(4);
  Probe& probe = StoreProbe(0x10000001, FourCC("Wrct"), "r");
  probe.failsForLackOfMemory = true;
  controller.shown.clear();
  EXPECT_EQ(Send(FourCC("W105"), {0x10000001, 9}), 0);  // GetStorage
  // The failure comes before the result is written, so the variable stays unset rather than zero.
  EXPECT_EQ(Variable(9), std::nullopt);
  EXPECT_TRUE(Context().messages.Empty());
  EXPECT_TRUE(controller.shown.empty());
  probe.failsForLackOfMemory = false;
  // The same command now succeeds and writes 1, the length of "r", so the failure left the
  // instance usable.
  Send(FourCC("W105"), {0x10000001, 9});
  EXPECT_EQ(Variable(9), VariableValue(1.0f));
}

// Objects belong to the instance that made them. One that another holder keeps past its
// instance's close stays a valid value, detached: no context, no movie, no messages.
TEST_F(EntryTest, AnObjectHeldPastItsInstancesCloseIsDetached) {
  player::PlayerInstance other(host);
  ASSERT_EQ(other.Open(), result::kNoError);
  PeloGlobals& second = *static_cast<PeloGlobals*>(other.Globals());
  second.context->messageReportLevel = 4;

  Send(FourCC("WE11"), {0x1D000001, std::string("kept")});
  Send(FourCC("W911"), {0x18000001, 0x1D000001});  // this instance's list holds a copy
  PeloObject* list = Globals().objects.Find(0x18000001);
  ASSERT_NE(list, nullptr);
  // The other instance's list takes a reference to it, as a process-wide holder would.
  PeloList* holder = GetObject<PeloList>(second, 0x18000002, &movie);
  // This reference keeps the list alive once its own instance lets go of it, so the raw pointer
  // above is not the thing that holds it.
  holder->Append(ObjectRef(list));

  // Closes the fixture's instance only; the other one stays open, and with it the holder.
  Close();
  ASSERT_EQ(holder->Items().size(), 1u);
  const PeloObject& kept = *holder->Items()[0].Object();
  EXPECT_EQ(kept.Context(), nullptr);
  EXPECT_EQ(kept.Movie(), nullptr);
  // The table's reference is gone and the holder's is the only one left.
  EXPECT_EQ(kept.ReferenceCount(), 1);
  // The nested text object was released by the same close and still has its contents: 6b657074 is
  // "kept" in hexadecimal.
  EXPECT_EQ(kept.GetStorageText(), "<List>\r<Object><Text><Data>6b657074</Data><SelStart>0</SelStart>"
                                   "<SelEnd>0</SelEnd><WordDelims>090a0d20</WordDelims><LineDelims>0a0d"
                                   "</LineDelims></Text></Object>\r</List>");
  // Its methods still work, and write nothing anywhere.
  As<PeloList>(holder->Items()[0].Object())->AddNumberAt(PeloList::kLastPosition, 3);
  // The text object and the number just added make two items.
  EXPECT_EQ(As<PeloList>(holder->Items()[0].Object())->GetCount(), 2);
  // Cloning through a list of the open instance must not attach the detached list inside it to
  // that instance.
  ObjectRef copy = holder->Clone();
  EXPECT_EQ(As<PeloList>(copy.get())->Items()[0].Object()->Context(), nullptr);
  // Emptied so that the two searches below see only what this GetStorage call writes. Finding the
  // holder's own message shows that the buffer does take text at this level.
  second.context->messages.Clear();
  holder->GetStorage();
  EXPECT_NE(second.context->messages.Text().find("LIST::GetStorage"), std::string::npos);
  EXPECT_EQ(second.context->messages.Text().find("LIST::GetCount"), std::string::npos);
  // Drops the test's reference to the clone before the other instance closes. The holder is a
  // plain pointer and must not be used after that close.
  copy = nullptr;
  EXPECT_EQ(other.Close(), result::kNoError);
}

}  // namespace
}  // namespace pelo::component_testing
