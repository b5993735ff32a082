// Events through the entry point: the class's fields and texts, running copies fired by
// the instance's timer (with what a firing may set off: new events, stops, a close), the
// movie that installed the timer going away, and the tick arithmetic.

#include "media/event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "collections/dictionary.h"
#include "component/instance_globals.h"
#include "component_fixture.h"
#include "targets/target.h"
#include "time/date.h"

namespace pelo::component_testing {
namespace {

// Sends the component's event commands by their four-character codes and watches which sprites the
// running timers reach. TimerOf prepares an Event whose call-back is a Target made by
// FiringSprite. Start puts a copy of it among the running events, and Tick moves the host's time
// by hand until the timer checks them. A firing arrives at FiringRecorder, which logs the sprite
// and then runs the test's hook while the firing is still under way. Object IDs are a fixed base
// plus the sprite's ID, so a test can find any of them again without keeping pointers.
constexpr int32_t kFiringEvent = static_cast<int32_t>(FourCC("time"));
constexpr uint32_t kSetTrackOfID = FourCC("W312");
constexpr uint32_t kSetSpriteOfID = FourCC("W315");
constexpr uint32_t kSetEventID = FourCC("W318");
constexpr uint32_t kSetCookieEvent = FourCC("W811");
constexpr uint32_t kSetTimerEvent = FourCC("W814");
constexpr uint32_t kSetCallBack = FourCC("W815");
constexpr uint32_t kStartEvent = FourCC("W009");
// After '9' the last character simply runs on in ASCII order: ':', ';' and '<' are the next three
// codes.
constexpr uint32_t kStopEvent = FourCC("W00:");
constexpr uint32_t kGetRunningEvent = FourCC("W00;");
constexpr uint32_t kGetRunningEvents = FourCC("W00<");

// Which sprites the timer's firings reached, in order, and what the test does then.
class FiringRecorder : public player::ControllerHost {
 public:
  void RunEventActions(const host::EventActions&, host::Track*, int32_t spriteID) override {
    fired.push_back(spriteID);
    // The ID is logged before the hook runs, so a hook that closes the instance or stops the event
    // cannot lose the record. The check is needed because calling an empty std::function throws.
    if (then) then(spriteID);
  }
  std::optional<host::Controller::ExternalMovie> FindMovieNamed(std::string_view) override { return std::nullopt; }
  std::optional<host::Controller::ExternalMovie> FindMovieWithID(int32_t) override { return std::nullopt; }

  std::vector<int32_t> fired;
  // The hooks capture locals of the test by reference, so nothing may fire once the test body has
  // returned.
  std::function<void(int32_t spriteID)> then;
};

class EventTest : public ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    controller.Attach(&movie, &firings);
  }

  // A sprite of the calling track with actions for the firing event, and a Target of it
  // at 0x12000000 + its ID.
  ObjectID FiringSprite(int32_t sprite) {
    player::SpriteTrackMedia::Sprite described;
    described.id = sprite;
    movie.Sprite(kCallingTrack).AddSprite(described);
    // The statement list is empty on purpose: the recorder notes that the actions were asked for,
    // and no statement has to run.
    movie.Sprite(kCallingTrack).SetEventActions(sprite, kFiringEvent, std::make_shared<std::vector<player::Statement>>());
    const int32_t target = 0x12000000 + sprite;
    Send(kSetTrackOfID, {target, kCallingTrack});
    Send(kSetSpriteOfID, {target, sprite});
    Send(kSetEventID, {target, kFiringEvent});
    return static_cast<ObjectID>(target);
  }

  // An Event at 0x17000000 + the sprite: a timer that calls the sprite back.
  int32_t TimerOf(int32_t sprite, int32_t seconds, bool repeating) {
    const int32_t event = 0x17000000 + sprite;
    const ObjectID target = FiringSprite(sprite);
    // The timer and its call-back must both be in place before Start, because the running copy
    // takes the event as it stands then.
    Send(kSetTimerEvent, {event, seconds, repeating ? 1 : 0});
    Send(kSetCallBack, {event, static_cast<int32_t>(target)});
    return event;
  }

  void Start(int32_t event, int32_t runningID) { Send(kStartEvent, {event, runningID}); }
  // Sixty ticks make a second, and the installed timer checks the events every sixty ticks. A
  // two-second event is therefore due at the second check, at tick 120.
  void Tick(uint32_t ticks) { host.Timers().Advance(ticks); }
  // Looked up at each call, so no test keeps a reference to the list of an instance that has since
  // been closed and reopened.
  RunningEventList& Running() { return Globals().eventTimer.runningEvents; }
  PeloEvent* EventAt(ObjectID id) { return As<PeloEvent>(Globals().objects.Find(id)); }

  FiringRecorder firings;
};

// ---- the class ----

TEST_F(EventTest, ANewEventWritesEmptyTargetsAndItsFields) {
  PeloEvent event(&Context());
  // The call-back and target elements are written even when empty, while the cookie IDs and the
  // date have no element until they are set. Fitting is the one field that starts at 1.
  EXPECT_EQ(event.GetStorageText(),
            "<Event><CallBack></CallBack><Target></Target><EventType>0</EventType><Timer>0</Timer>"
            "<Repeating>0</Repeating><Start>0</Start><End>0</End><LoadState>0</LoadState><Fitting>1</Fitting></Event>");
  EXPECT_EQ(event.GetStorage(), 24);
}

TEST_F(EventTest, EveryFieldReadsBackFromItsStorageText) {
  const int32_t event = TimerOf(3, 5, true);
  const std::string longID(3000, 'a');  // past any fixed buffer of the old layout
  // The second ID holds characters that have a meaning in markup. It survives the round trip only
  // if writing escapes them and reading undoes that.
  Send(kSetCookieEvent, {event, longID, std::string("b&<c>")});
  Send(FourCC("WC11"), {0x1B000001, 2, 3, 1999});  // a date
  // The date comes last because each of these commands can change the event's type. The type ends
  // as kDate, while the timer, cookie and call-back fields set earlier stay and must be read back
  // too.
  Send(FourCC("W813"), {event, 0x1B000001});
  PeloEvent* original = EventAt(0x17000003);
  ASSERT_NE(original, nullptr);
  const std::string text = original->GetStorageText();
  PeloEvent copy(&Context());
  copy.SetFromString(text);
  // Equal texts alone would not notice a field that is missing from both, so the fields are also
  // compared one by one below.
  EXPECT_EQ(copy.GetStorageText(), text);
  EXPECT_EQ(copy.EventType(), event_type::kDate);
  EXPECT_EQ(copy.ApplicationID(), longID);
  EXPECT_EQ(copy.DataID(), "b&<c>");
  ASSERT_NE(copy.CallBackTarget(), nullptr);
  EXPECT_EQ(copy.CallBackTarget()->Compare(original->CallBackTarget()), 0);
  ASSERT_NE(copy.Date(), nullptr);
  EXPECT_EQ(copy.Date()->Time(), original->Date()->Time());
  EXPECT_EQ(copy.GetStorage(), original->GetStorage());
}

TEST_F(EventTest, SetFromStringChangesOnlyWhatItNames) {
  const int32_t event = TimerOf(3, 2, true);
  PeloEvent* timer = EventAt(static_cast<ObjectID>(event));
  timer->SetFromString("<Event><Timer>5</Timer></Event>");
  EXPECT_EQ(timer->EventType(), event_type::kTimer);
  EXPECT_EQ(timer->Timer(), 5);
  EXPECT_TRUE(timer->Repeating());
  EXPECT_NE(timer->CallBackTarget(), nullptr);
  // An empty target element leaves the call-back as it is.
  timer->SetFromString("<Event><CallBack></CallBack></Event>");
  EXPECT_NE(timer->CallBackTarget(), nullptr);
}

TEST_F(EventTest, SetCookieEventNeedsBothIDsToMakeACookieEvent) {
  Send(kSetCookieEvent, {0x17000001, std::string("app"), std::string("data")});
  PeloEvent* event = EventAt(0x17000001);
  EXPECT_EQ(event->EventType(), event_type::kCookie);
  // Puts the type back to timer, so that the next command would show if it wrongly made a cookie
  // event again.
  Send(kSetTimerEvent, {0x17000001, 1, 0});
  // The empty data ID leaves the old "data" in place and the type alone, but the application ID is
  // still replaced.
  Send(kSetCookieEvent, {0x17000001, std::string("other"), std::string()});
  EXPECT_EQ(event->EventType(), event_type::kTimer);
  EXPECT_EQ(event->ApplicationID(), "other");
  EXPECT_EQ(event->DataID(), "data");
}

TEST_F(EventTest, SetFromObjectOfAnotherClassIsAnInvalidObject) {
  // Makes the Target 0x12000001, which serves below as the object of the wrong class.
  FiringSprite(1);
  SetMessageLevel(1);
  Send(FourCC("W801"), {0x17000001, 0x12000001});  // SetFromObject, a Target
  EXPECT_EQ(ShownText(), "EVENT::SetFromObject Error: Invalid object.\r");
}

TEST_F(EventTest, CompareGivesTheSignOfWideDifferences) {
  struct Case {
    const char* why;
    std::function<void(PeloEvent&)> a, b;
    int32_t order;
  };
  // The inner function takes its value by copy because it runs after the outer one has returned.
  // The cookie builder can copy bare pointers, since string literals last as long as the program.
  auto timer = [](int32_t seconds) { return [seconds](PeloEvent& e) { e.SetTimerEvent(seconds, 0); }; };
  auto loadState = [](int32_t state) { return [state](PeloEvent& e) { e.SetLoadStateEvent(nullptr, state); }; };
  auto cookie = [](const char* app, const char* data) {
    return [app, data](PeloEvent& e) { e.SetCookieEvent(app, data); };
  };
  auto none = [](PeloEvent&) {};
  // In the row "timers the other way", 2147483647 - (-1) is 2147483648, which is negative in 32
  // bits, yet the answer must be 1. In "cookie IDs" the application IDs decide first: "a" before
  // "b" gives -1, although the data IDs "z" and "a" would say the opposite.
  const Case cases[] = {
      {"timers in order", timer(1), timer(2), -1},
      {"equal timers", timer(7), timer(7), 0},
      // A 32-bit difference would wrap to the other sign here.
      {"timers at the ends of 32 bits", timer(std::numeric_limits<int32_t>::min()), timer(1), -1},
      {"timers the other way", timer(std::numeric_limits<int32_t>::max()), timer(-1), 1},
      {"load states", loadState(std::numeric_limits<int32_t>::min()), loadState(100000), -1},
      {"cookie IDs", cookie("a", "z"), cookie("b", "a"), -1},
      {"cookie data IDs", cookie("a", "b"), cookie("a", "a"), 1},
      {"same cookie", cookie("a", "b"), cookie("a", "b"), 0},
      {"no application ID against one", none, cookie("a", "b"), 1},
      {"two empty events", none, none, 0},
      {"different types", timer(1), loadState(1), 1},
  };
  for (const Case& c : cases) {
    // Both events are new for each row, so no field of an earlier row can affect the result.
    PeloEvent a(&Context()), b(&Context());
    c.a(a);
    c.b(b);
    EXPECT_EQ(a.Compare(&b), c.order) << c.why;
  }
  PeloEvent timerEvent(&Context());
  PeloTarget target(&Context());
  EXPECT_EQ(timerEvent.Compare(&target), 1);
}

TEST_F(EventTest, CompareNeedsMatchingCallBacks) {
  const int32_t one = TimerOf(1, 1, false);
  const int32_t two = TimerOf(2, 1, false);
  PeloEvent* first = EventAt(static_cast<ObjectID>(one));
  PeloEvent* second = EventAt(static_cast<ObjectID>(two));
  EXPECT_NE(first->Compare(second), 0);  // other sprites
  // Both timers have the same period, so pointing the second at the first one's Target removes the
  // last difference between them.
  Send(kSetCallBack, {two, 0x12000001});
  EXPECT_EQ(first->Compare(second), 0);
  PeloEvent withoutCallBack(&Context());
  withoutCallBack.SetTimerEvent(1, 0);
  EXPECT_NE(first->Compare(&withoutCallBack), 0);
}

// ---- running events ----

TEST_F(EventTest, AStartedEventIsACopyThatLaterCommandsLeaveAlone) {
  const int32_t event = TimerOf(1, 2, false);
  Start(event, 7);
  // 100 seconds are 6000 ticks. If the running event shared this object, nothing would fire within
  // the 120 ticks below.
  Send(kSetTimerEvent, {event, 100, 0});
  Tick(120);
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
  EXPECT_TRUE(Running().Empty());
  EXPECT_EQ(EventAt(static_cast<ObjectID>(event))->Timer(), 100);
}

TEST_F(EventTest, TimersFireOnceOrRepeatAtTheChecksTheirPeriodHasPassed) {
  struct Case {
    const char* why;
    int32_t seconds;
    bool repeating;
    uint32_t startTick;  // when StartEvent runs, after the timer's installation at 0
    std::vector<uint32_t> firingTicks;
    size_t runningAtTheEnd;
  };
  const Case cases[] = {
      {"two seconds, once", 2, false, 0, {120}, 0},
      {"two seconds, repeating", 2, true, 0, {120, 240, 360}, 1},
      {"zero seconds fire at every check", 0, true, 0, {60, 120, 180, 240, 300, 360}, 1},
      {"started half a second late", 1, false, 30, {120}, 0},
      {"a negative period never passes", -1, true, 0, {}, 1},
      // Seconds x 60 beyond 32 bits: wrapped, this would pass after 44 ticks.
      {"a period past the tick counter", 71582789, true, 0, {}, 1},
  };
  for (const Case& c : cases) {
    // A fresh instance for each row drops the previous row's timer and running events, so the
    // checks are counted from a new installation.
    Close();
    ASSERT_EQ(Open(), result::kNoError);
    firings.fired.clear();
    std::vector<uint32_t> ticks;
    firings.then = [&](int32_t) { ticks.push_back(host.Clock().Ticks()); };
    host.Clock().SetNow(0);
    const int32_t event = TimerOf(1, c.seconds, c.repeating);
    // Installed by hand before StartEvent, so that the checks keep their own rhythm whatever the
    // start tick. An event of one second started at tick 30 has run 30 ticks at the check at 60,
    // which is too few, and 90 at the check at 120, where it fires.
    InstallEventTimer(Globals(), target);
    const uint64_t installed = host.Clock().Now();
    Tick(c.startTick);
    Start(event, 1);
    // The two advances add up to 360 ticks in every row, for instance 30 + 330, which gives six
    // checks.
    Tick(static_cast<uint32_t>(360 - c.startTick));
    for (uint32_t& tick : ticks) tick -= static_cast<uint32_t>(installed);
    EXPECT_EQ(ticks, c.firingTicks) << c.why;
    EXPECT_EQ(Running().Count(), c.runningAtTheEnd) << c.why;
  }
}

TEST_F(EventTest, ARepeatingTimerKeepsItsPeriodAcrossTheTickCounterWrap) {
  // Must come before Start, so that the event starts ahead of the wrap. The second firing is at
  // tick 30 and the first was at 4294967266; their unsigned 32-bit difference is still 60, so the
  // period holds.
  host.Clock().SetStartTicks(std::numeric_limits<uint32_t>::max() - 89);  // wraps 90 ticks in
  std::vector<uint32_t> ticks;
  firings.then = [&](int32_t) { ticks.push_back(host.Clock().Ticks()); };
  Start(TimerOf(1, 1, true), 1);
  Tick(180);
  EXPECT_EQ(ticks, (std::vector<uint32_t>{std::numeric_limits<uint32_t>::max() - 29, 30, 90}));
}

TEST_F(EventTest, OneFiringVisitsOnlyTheEventsThatRanWhenItBegan) {
  const int32_t starter = TimerOf(1, 0, true);
  const int32_t started = TimerOf(2, 0, false);
  // Each firing of sprite 1 starts another zero-second event, which fires next time.
  firings.then = [&](int32_t sprite) {
    if (sprite == 1) Start(started, 2);
  };
  Start(starter, 1);
  Tick(60);
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
  EXPECT_EQ(Running().Count(), 2u);
  // At this check the starter fires again and adds another copy, then the copy from the first
  // check fires and leaves. That gives 1, 2 after the earlier 1.
  Tick(60);
  EXPECT_EQ(firings.fired, (std::vector<int32_t>{1, 1, 2}));
  EXPECT_EQ(Running().Count(), 2u);  // the first copy of 2 is done, a second one waits
}

TEST_F(EventTest, AFiringEventStoppedByItsOwnCallBackLeavesTheOthersInPlace) {
  const int32_t first = TimerOf(1, 0, false);
  const int32_t second = TimerOf(2, 0, true);
  const int32_t third = TimerOf(3, 0, true);
  Start(first, 1);
  Start(second, 2);
  Start(third, 3);
  // Sprite 1 stops itself and the event after it; the walk goes on past the gap.
  firings.then = [&](int32_t sprite) {
    if (sprite != 1) return;
    // The event is removed while it is still firing. As a one-shot it would be taken out
    // afterwards anyway, so the code that finishes it must cope with an entry that is already
    // gone.
    Send(kStopEvent, {1});
    Send(kStopEvent, {2});
  };
  Tick(60);
  EXPECT_EQ(firings.fired, (std::vector<int32_t>{1, 3}));
  ASSERT_EQ(Running().Count(), 1u);
  EXPECT_NE(Running().FindFirst(3), nullptr);
  Tick(60);
  EXPECT_EQ(firings.fired, (std::vector<int32_t>{1, 3, 3}));
}

TEST_F(EventTest, StopEventStopsTheFirstOfAnIDAndReleasesIt) {
  const int32_t event = TimerOf(1, 100, false);
  // Measured once the Event and its Target exist, so that any difference at the end can come only
  // from the running copies.
  const uint64_t before = Context().MemoryInUse();
  const size_t living = Context().LivingObjectCount();
  Start(event, 5);
  Start(event, 5);
  Start(event, 6);
  EXPECT_GT(Context().MemoryInUse(), before);
  const RunningEventList::Entry* second = nullptr;
  int seen = 0;
  Running().ForEach([&](const RunningEventList::Entry& entry) {
    if (entry.event->RunningID() == 5 && ++seen == 2) second = &entry;
  });
  // Keeps the object's address and not the entry's, because stopping an event changes the list.
  // The object itself lives on until its own stop.
  PeloObject* secondEvent = second->object.get();
  Send(kStopEvent, {5});
  EXPECT_EQ(Running().FindFirst(5)->object.get(), secondEvent);
  Send(kStopEvent, {5});
  Send(kStopEvent, {6});
  Send(kStopEvent, {6});  // none left: nothing
  EXPECT_TRUE(Running().Empty());
  EXPECT_EQ(Context().MemoryInUse(), before);
  EXPECT_EQ(Context().LivingObjectCount(), living);
}

TEST_F(EventTest, RunningEventsAreReadBackIntoAnEventOrADictionary) {
  const int32_t event = TimerOf(1, 9, true);
  Start(event, 4);
  // Changes the original between the two starts, so the copies can be told apart: 9 seconds in the
  // first, 1 in the second. GetRunningEvent takes the first of an ID, while the dictionary ends up
  // with the last.
  Send(kSetTimerEvent, {event, 1, 0});
  Start(event, 4);  // a later copy under the same ID
  Send(FourCC("W00M"), {1, 0, 0, 0});  // a print job, ID -1
  Send(kGetRunningEvent, {4, 0x17000050});
  PeloEvent* copied = EventAt(0x17000050);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->Timer(), 9);
  EXPECT_NE(copied->CallBackTarget(), nullptr);
  Send(kGetRunningEvent, {99, 0x17000051});  // no running event: no object made either
  EXPECT_EQ(Globals().objects.Find(0x17000051), nullptr);

  Send(kGetRunningEvents, {0x14000001});
  auto* dictionary = As<PeloDictionary>(Globals().objects.Find(0x14000001));
  ASSERT_NE(dictionary, nullptr);
  // Both copies share the key "4", so the later replaces the earlier, and the print job gets no
  // entry.
  ASSERT_EQ(dictionary->Entries().size(), 1u);
  // The running event itself, not a copy: the later of the two.
  PeloObject* later = nullptr;
  Running().ForEach([&](const RunningEventList::Entry& entry) {
    if (entry.event->RunningID() == 4) later = entry.object.get();
  });
  EXPECT_EQ(dictionary->GetObjectForKey("4"), later);
  EXPECT_EQ(As<PeloEvent>(later)->Timer(), 1);
}

// GetRunningEvents hands out the running events themselves: a change made to one of them
// through its new holder counts at the next check.
TEST_F(EventTest, ARunningEventChangedByTheMovieIsCheckedAsItIsNow) {
  const int32_t event = TimerOf(1, 1000, true);
  Start(event, 3);
  Start(TimerOf(2, 1000, true), 4);
  Tick(60);
  Send(kGetRunningEvents, {0x14000001});
  Send(FourCC("W61="), {0x14000001, 0x1D000001, 0x17000010});  // GetObjectForKeyShared of key "3"
  Send(FourCC("WE11"), {0x1D000001, std::string("3")});
  Send(FourCC("W61="), {0x14000001, 0x1D000001, 0x17000010});
  // Proves that the movie now holds the running event itself. With a copy here, the next command
  // would change an object that the timer never checks.
  ASSERT_EQ(Globals().objects.Find(0x17000010), Running().FindFirst(3)->object.get());
  // Zero seconds make the event due at every check. Unchanged, it would need 60000 ticks, as the
  // event of sprite 2 still does, which is why that sprite never shows up.
  Send(kSetTimerEvent, {0x17000010, 0, 1});
  Tick(60);
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
  Tick(60);
  EXPECT_EQ(firings.fired, (std::vector<int32_t>{1, 1}));
}

TEST_F(EventTest, TheTimersMovieGoneEventsAreCheckedAndFinishedButFireNothing) {
  auto child = std::make_unique<TestMovie>();
  child->AddSpriteTrack(kCallingTrack);
  // The record holds bare pointers into the child movie and must not be used after child.reset().
  host::TargetRecord childTarget{child.get(), &controller, child->TrackByID(kCallingTrack)};
  const int32_t event = TimerOf(1, 1, false);
  // The command that installs the timer comes from the child movie.
  WiredAction start = BuildAction(BigEndian(kStartEvent), {}, {event, 1});
  controller.expectedContainer = &start.container;
  controller.expectedAction = start.action;
  // Executed directly and not through Send, so that the command carries the child movie's target.
  instance.Execute(start.container, start.action, childTarget);
  // This event is started by the fixture's movie, which stays alive. It still fires nothing,
  // because what counts is the movie that installed the timer.
  Start(TimerOf(2, 1, true), 2);
  ASSERT_EQ(Running().Count(), 2u);
  child.reset();
  Tick(60);
  EXPECT_TRUE(firings.fired.empty());
  EXPECT_EQ(Running().Count(), 1u);  // the one-shot timer finished all the same
}

TEST_F(EventTest, ACallBackThatClosesItsInstanceEndsTheFiringFirst) {
  Start(TimerOf(1, 0, true), 1);
  Start(TimerOf(2, 0, true), 2);
  // Closing during the first event's firing must end the walk there: sprite 2 is due at the same
  // check but is never reached.
  firings.then = [&](int32_t) { Close(); };
  Tick(60);
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
  EXPECT_FALSE(instance.IsOpen());
  EXPECT_EQ(host.Timers().TimerCount(), 0u);
  // A further period shows that no check is left behind after the close.
  Tick(60);
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
}

TEST_F(EventTest, ACommandWhoseActionsCloseTheInstanceFinishesFirst) {
  const ObjectID target = FiringSprite(1);
  // TriggerEvent runs the sprite's actions, which close the instance and send it more.
  firings.then = [&](int32_t) {
    Close();
    Send(FourCC("WE11"), {0x1D000001, std::string("after the close")});
  };
  Send(FourCC("W00P"), {static_cast<int32_t>(target)});
  EXPECT_EQ(firings.fired, std::vector<int32_t>{1});
  EXPECT_FALSE(instance.IsOpen());
}

TEST_F(EventTest, TheRunningEventsAreBounded) {
  const int32_t event = TimerOf(1, 1000, false);
  for (size_t k = 0; k < RunningEventList::kMaxRunningEvents; ++k) {
    // Surrender gives up the clone's reference and Adopt takes it over below, so between the two
    // nothing owns the copy. Filling the list directly leaves StartEvent to be tried for the first
    // time when the list is full.
    PeloEvent* copy = As<PeloEvent>(EventAt(static_cast<ObjectID>(event))->Clone().Surrender());
    copy->StartRunning(1, &movie, 0);
    Running().Append(ObjectRef::Adopt(copy), *copy);
  }
  Start(event, 2);
  // The print job would need a place in the same list, so it is refused as well.
  Send(FourCC("W00M"), {1, 0, 0, 0});
  EXPECT_EQ(Running().Count(), RunningEventList::kMaxRunningEvents);
  // The new event is turned away and does not push out an older one.
  EXPECT_EQ(Running().FindFirst(2), nullptr);
}

}  // namespace
}  // namespace pelo::component_testing
