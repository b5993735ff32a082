#include "player/run/host.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pelo::player {
namespace {

// A timer loop whose firings are written down as "name@tick".
class TimerLoopTest : public testing::Test {
 protected:
  // Must come before timers, which is built from it: members are constructed in the order they are
  // declared.
  VirtualClock clock{0};
  TimerLoop timers{clock};
  std::vector<std::string> firings;

  host::EventLoop::TimerID Install(std::string name, double firstDelay = 1.0, double interval = 1.0,
                                   std::function<void()> also = {}) {
    // The callback outlives this call, so it holds name and also by value. The firing is written
    // down before also runs, so a timer that removes itself still shows up.
    return timers.InstallTimer(firstDelay, interval, [this, name, also] {
      firings.push_back(name + "@" + std::to_string(clock.Ticks()));
      if (also) also();
    });
  }
};

// A second is 60 ticks, so a timer installed at tick 7 is first due at 67 and silent at 66. One
// Advance of 240 runs four firings, with the clock standing at the tick of each.
TEST_F(TimerLoopTest, FiresAtEveryWholeSecondAfterItsInstallation) {
  timers.Advance(7);
  Install("a");
  timers.Advance(59);
  EXPECT_TRUE(firings.empty());
  timers.Advance(1);
  EXPECT_EQ(firings, (std::vector<std::string>{"a@67"}));
  timers.Advance(240);
  EXPECT_EQ(firings, (std::vector<std::string>{"a@67", "a@127", "a@187", "a@247", "a@307"}));
  EXPECT_EQ(clock.Ticks(), 307u);
}

TEST_F(TimerLoopTest, FiresInInstallationOrderWithinOneTick) {
  Install("late", 2.0);
  Install("early");
  Install("same", 2.0);
  timers.Advance(120);
  EXPECT_EQ(firings, (std::vector<std::string>{"early@60", "late@120", "early@120", "same@120"}));
}

// The remover was installed before the victim and both are due at tick 60, so the victim is gone
// before its turn. The ids are captured by reference because they are known only once Install has
// returned.
TEST_F(TimerLoopTest, ATimerMayRemoveItselfOrALaterOneWhileFiring) {
  host::EventLoop::TimerID self = 0;
  host::EventLoop::TimerID victim = 0;
  self = Install("self", 1.0, 1.0, [&] { timers.RemoveTimer(self); });
  Install("remover", 1.0, 1.0, [&] { timers.RemoveTimer(victim); });
  victim = Install("victim");
  timers.Advance(180);
  EXPECT_EQ(firings, (std::vector<std::string>{"self@60", "remover@60", "remover@120", "remover@180"}));
  EXPECT_EQ(timers.TimerCount(), 1u);
}

// The inner timer counts from tick 60, when it is installed, so it is first due at 120.
TEST_F(TimerLoopTest, ATimerInstalledWhileFiringStartsCountingThen) {
  bool installed = false;
  Install("outer", 1.0, 1.0, [&] {
    if (!installed) Install("inner");
    installed = true;
  });
  timers.Advance(120);
  EXPECT_EQ(firings, (std::vector<std::string>{"outer@60", "outer@120", "inner@120"}));
}

TEST_F(TimerLoopTest, DelaysRoundToTicksAndAnIntervalOfZeroFiresOnce) {
  Install("once", 0.5, 0);
  Install("soon", 0.0, 0.01);  // both round up to one tick
  timers.Advance(3);
  timers.Advance(30);
  // Half a second is 30 ticks. The timer named soon fires at ticks 1 to 33 and the one named once
  // at 30, which makes 34.
  ASSERT_EQ(firings.size(), 34u);
  EXPECT_EQ(firings[0], "soon@1");
  EXPECT_EQ(firings[28], "soon@29");
  EXPECT_EQ(firings[29], "once@30");  // installed first, so first within its tick
  EXPECT_EQ(firings[30], "soon@30");
  EXPECT_EQ(firings[33], "soon@33");
  EXPECT_EQ(timers.TimerCount(), 1u);
}

TEST_F(TimerLoopTest, RemovingAnUnknownTimerDoesNothing) {
  Install("a");
  timers.RemoveTimer(999);
  timers.Advance(60);
  EXPECT_EQ(firings, (std::vector<std::string>{"a@60"}));
}

TEST(VirtualClockTest, TicksWrapAndSecondsFollowTheTicks) {
  VirtualClock clock(0xFFFFFFF0u);
  EXPECT_EQ(clock.Ticks(), 0u);
  EXPECT_EQ(clock.SecondsSince1904(), 0xFFFFFFF0u);
  clock.SetNow(119);
  EXPECT_EQ(clock.SecondsSince1904(), 0xFFFFFFF1u);
  // The tick counter keeps the low 32 bits and reads 1200. The seconds come from the full count;
  // taken from the wrapped ticks they would grow by just 20.
  clock.SetNow(0x100000000ull + 60 * 20);
  EXPECT_EQ(clock.Ticks(), 1200u);
  EXPECT_EQ(clock.SecondsSince1904(), static_cast<uint32_t>(0xFFFFFFF0u + 0x100000000ull / 60 + 20));
}

// A run may start at any tick count; the count wraps as the 32-bit clock does, and the
// seconds go on from the run's start whatever the count.
TEST(VirtualClockTest, TicksStartWhereTheHostSaysAndWrap) {
  VirtualClock clock(1000);
  clock.SetStartTicks(0xFFFFFFF0u);
  EXPECT_EQ(clock.Ticks(), 0xFFFFFFF0u);
  clock.SetNow(15);
  EXPECT_EQ(clock.Ticks(), 0xFFFFFFFFu);
  clock.SetNow(16);
  EXPECT_EQ(clock.Ticks(), 0u);
  clock.SetNow(60);
  EXPECT_EQ(clock.Ticks(), 44u);
  EXPECT_EQ(clock.SecondsSince1904(), 1001u);
}

// Local seconds since 1904 of a day in 2024 (2024-01-01 is 3786912000).
constexpr uint32_t In2024(int dayOfYear, int hour, int minute, int second) {
  // The day counts from zero: January and February of 2024 have 60 days, so 60 is 1 March and 69
  // is 10 March.
  return 3786912000u + static_cast<uint32_t>(((dayOfYear * 24 + hour) * 60 + minute) * 60 + second);
}

TEST(VirtualClockTest, LocalSecondsJumpWhereTheZoneChangesItsClocks) {
  std::string zone = "America/New_York";
  VirtualClock clock(In2024(69, 1, 59, 59), [&zone] { return platform::DateConventions{"en_US", zone}; });
  EXPECT_EQ(clock.SecondsSince1904(), In2024(69, 1, 59, 59));  // 10 March, one second before the change
  clock.SetNow(60);
  EXPECT_EQ(clock.SecondsSince1904(), In2024(69, 3, 0, 0));
  // Another zone shows the same instant: 07:00 UTC is 08:00 in Berlin.
  clock.ZoneWillChange();
  zone = "Europe/Berlin";
  EXPECT_EQ(clock.SecondsSince1904(), In2024(69, 8, 0, 0));
  // A start set anew is read in the zone in force when the clock is next read.
  clock.SetStartSeconds(In2024(300, 2, 30, 0));  // 27 October, the night Berlin turns back
  clock.SetNow(0);
  EXPECT_EQ(clock.SecondsSince1904(), In2024(300, 2, 30, 0));
  // These ticks make one hour. The start was read as the earlier 02:30, before the clocks turn
  // back, so local time shows the same figures again.
  clock.SetNow(60 * 3600);
  EXPECT_EQ(clock.SecondsSince1904(), In2024(300, 2, 30, 0));  // the second 02:30
}

TEST(LanguageCodeTest, ClassicCodeOfTheLocaleLanguage) {
  struct Case {
    const char* locale;
    int32_t code;
  };
  // For zh the territory decides between 19 and 33, and 33 is also the code without one. Encoding
  // and modifier suffixes do not change the result, and an unknown language gives 0.
  for (const Case& c : {Case{"C", 0}, Case{"POSIX", 0}, Case{"C.UTF-8", 0}, Case{"en_US.UTF-8", 0},
                        Case{"fr_CH.UTF-8", 1}, Case{"de_DE@euro", 2}, Case{"it", 3}, Case{"nl_BE", 4},
                        Case{"sv_SE", 5}, Case{"es_MX.ISO-8859-1", 6}, Case{"da_DK", 7}, Case{"pt_BR", 8},
                        Case{"nb_NO", 9}, Case{"no_NO", 9}, Case{"he_IL", 10}, Case{"ja_JP.eucJP", 11},
                        Case{"ru_RU.KOI8-R", 32}, Case{"zh_TW.Big5", 19}, Case{"zh_HK", 19},
                        Case{"zh_CN.GB2312", 33}, Case{"zh", 33}, Case{"ca_ES@valencia", 130},
                        Case{"xx_YY", 0}, Case{"", 0}}) {
    EXPECT_EQ(LanguageCodeOfLocale(c.locale), c.code) << c.locale;
  }
}

TEST(ProcessorSpeedTest, FirstCpuMhzLineTruncated) {
  EXPECT_EQ(ProcessorSpeedOfCpuInfo("processor\t: 0\ncpu MHz\t\t: 2893.786\ncpu MHz\t\t: 1200.000\n"), 2893);
  EXPECT_EQ(ProcessorSpeedOfCpuInfo("cpu MHz : 800"), 800);
  EXPECT_EQ(ProcessorSpeedOfCpuInfo("processor : 0\nBogoMIPS : 50.00\n"), std::nullopt);
  EXPECT_EQ(ProcessorSpeedOfCpuInfo("cpu MHz : unknown\n"), std::nullopt);
  EXPECT_EQ(ProcessorSpeedOfCpuInfo(""), std::nullopt);
}

TEST(HostFactsTest, AStatementOverridesOnlyWhatItNames) {
  HostFacts facts{2000, 1234, std::string("pelo-play"), 2};
  HostStatement fixed;
  // This is an optional within an optional: set but empty states that the figure is unknown and so
  // replaces 1234, while a member left unset leaves its fact alone.
  fixed.freeDiskBytes = std::optional<uint64_t>();
  fixed.systemScriptLanguage = 11;
  facts.Apply(fixed);
  EXPECT_EQ(facts.processorSpeedMHz, 2000);
  EXPECT_EQ(facts.freeDiskBytes, std::nullopt);
  EXPECT_EQ(facts.hostProcessName, "pelo-play");
  EXPECT_EQ(facts.systemScriptLanguage, 11);
}

TEST(HostFactsTest, TheMachineFactsNameTheProgram) {
  HostFacts facts = MachineHostFacts("/usr/local/bin/pelo-play");
  EXPECT_EQ(facts.hostProcessName, "pelo-play");
  EXPECT_GT(facts.processorSpeedMHz, 0);
}

TEST(PlayerSystemInfoTest, BeepIsPrinted) {
  std::ostringstream out;
  PlayerSystemInfo system(HostFacts{}, out);
  system.Beep();
  system.Beep();
  EXPECT_EQ(out.str(), "beep\nbeep\n");
}

TEST(PlayerClipboardTest, EmptyAtStartHoldsTextOncePut) {
  PlayerClipboard clipboard;
  EXPECT_FALSE(clipboard.HoldsText());
  EXPECT_EQ(clipboard.Text(), std::nullopt);
  clipboard.PutText("");
  EXPECT_TRUE(clipboard.HoldsText());
  EXPECT_EQ(clipboard.Text(), "");
  clipboard.PutText("abc");
  EXPECT_EQ(clipboard.Text(), "abc");
  clipboard.Clear();
  EXPECT_FALSE(clipboard.HoldsText());
}

}  // namespace
}  // namespace pelo::player
