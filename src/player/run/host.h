#pragma once
// The desktop services the player offers its component instances: a virtual tick clock
// that only the script advances, timers driven by that clock, host facts, the alert
// sound, a clipboard, the answers to dialogs, printing to PDF files, transfers and the
// desktop's files.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/system.h"
#include "player/model/imaging.h"
#include "player/model/render.h"
#include "player/run/dialogs.h"
#include "player/run/files.h"
#include "player/run/printing.h"
#include "player/run/transfers.h"
#include "player/script/script.h"

namespace pelo::player {

// The main screen's area for windows when a script gives none: 1024 by 768 less a menu
// bar of 22 pixels.
constexpr platform::Rect kDefaultScreenArea{22, 0, 768, 1024};

struct HostFacts {
  int32_t processorSpeedMHz = 0;
  std::optional<uint64_t> freeDiskBytes;
  std::optional<std::string> hostProcessName;
  int32_t systemScriptLanguage = 0;
  std::optional<platform::Rect> mainScreenArea = kDefaultScreenArea;
  // Nothing: this machine's zone and locale (date_conventions.h).
  std::optional<std::string> zone{};
  std::optional<std::string> locale{};

  void Apply(const HostStatement& fixed);
};

// Where the preferences go when nothing says otherwise: $XDG_CONFIG_HOME/pelo, or
// ~/.config/pelo when that is unset or empty; nothing without a home. `variable` reads an
// environment variable (null when unset).
std::optional<std::filesystem::path> DefaultPreferencesFolder(
    const std::function<const char*(const char*)>& variable);

// This machine's facts: the first "cpu MHz" of /proc/cpuinfo, the free bytes of the
// current directory's file system, the program's base name and the language of the
// locale (LC_ALL, LC_MESSAGES, then LANG).
HostFacts MachineHostFacts(std::string_view programPath);

// The processor speed named by the first "cpu MHz" line, truncated.
std::optional<int32_t> ProcessorSpeedOfCpuInfo(std::string_view cpuInfo);
// The classic script language code of a locale name such as "fr_CH.UTF-8"; English (0)
// for "C", "POSIX" and languages without a code.
int32_t LanguageCodeOfLocale(std::string_view locale);

// The real local time, in seconds since 1904.
uint32_t LocalSecondsSince1904();

// The clock counts ticks from the start of the run; its seconds are local time in the
// host's zone, as the 1904 clock was, so they jump where the zone changes its clocks.
// The local time at tick 0 is read in the zone in force when the clock is first read
// after it was set (a zone the rules do not know reads as UTC); from then on the clock
// keeps that instant, and a later change of zone, announced by ZoneWillChange, shows the
// same instant in the new zone.
class VirtualClock : public host::Clock {
 public:
  // Where the zone is read; without one the clock runs on UTC.
  using ZoneSource = std::function<platform::DateConventions()>;
  explicit VirtualClock(uint32_t startSeconds1904, ZoneSource zone = {})
      : startLocal_(startSeconds1904), zone_(std::move(zone)) {}

  // The local time at tick 0.
  void SetStartSeconds(uint32_t seconds1904) {
    startLocal_ = seconds1904;
    startUTC_.reset();
    lastReadUTC_.reset();
  }
  // Before the host's zone changes: the clock keeps its instant, and its next reading
  // asks for the zone again (within one second it does not otherwise).
  void ZoneWillChange() {
    KeepInstant();
    lastReadUTC_.reset();
  }

  // The tick count wraps to 0 after 4294967295, from the count it starts at.
  uint32_t Ticks() const override { return static_cast<uint32_t>(startTicks_ + now_); }
  void SetStartTicks(uint32_t ticks) { startTicks_ = ticks; }
  uint32_t StartTicks() const { return startTicks_; }
  uint32_t SecondsSince1904() const override;

  uint64_t Now() const { return now_; }  // ticks since the run started, unwrapped
  void SetNow(uint64_t ticks) { now_ = ticks; }

 private:
  platform::DateConventions Zone() const;
  // Reads the local time at tick 0 in the zone now in force, if that was not done yet.
  void KeepInstant() const;

  uint32_t startLocal_;
  ZoneSource zone_;
  mutable std::optional<platform::LongDateTime> startUTC_;
  // The last reading, for the many reads within one second.
  mutable std::optional<platform::LongDateTime> lastReadUTC_;
  mutable uint32_t lastReading_ = 0;
  uint64_t now_ = 0;
  uint32_t startTicks_ = 0;
};

// Timers fire when the clock passes their due tick: in installation order within one
// tick. A timer may remove itself or others, or install new ones, while it fires.
class TimerLoop : public host::EventLoop {
 public:
  explicit TimerLoop(VirtualClock& clock) : clock_(clock) {}

  // A delay rounds to whole ticks, at least one; an interval of 0 or less fires once.
  TimerID InstallTimer(double firstDelay, double interval, std::function<void()> fire) override;
  // What installing does to each timer's task first (the player notes whose it is).
  using InstallHook = std::function<std::function<void()>(std::function<void()> fire)>;
  void SetInstallHook(InstallHook hook) { hook_ = std::move(hook); }
  void RemoveTimer(TimerID timer) override;

  void Advance(uint32_t ticks);
  size_t TimerCount() const { return timers_.size(); }

  // When each installed timer fires next and how often, in ticks; and how many timers
  // were removed.
  struct Schedule {
    TimerID id;
    uint64_t due;
    uint64_t interval;
  };
  std::vector<Schedule> Schedules() const;
  size_t RemovalCount() const { return removals_; }

 private:
  struct Timer {
    uint64_t due;
    uint64_t interval;  // ticks; 0 for a timer that fires once
    std::shared_ptr<std::function<void()>> fire;  // shared so that a firing outlives removal
  };

  VirtualClock& clock_;
  std::map<TimerID, Timer> timers_;  // IDs grow, so this is installation order
  TimerID nextID_ = 1;
  size_t removals_ = 0;
  InstallHook hook_;

  void FireDue(uint64_t now);
};

class PlayerSystemInfo : public host::SystemInfo {
 public:
  PlayerSystemInfo(HostFacts facts, std::ostream& out) : facts_(std::move(facts)), out_(out) {}

  int32_t ProcessorSpeedMHz() const override { return facts_.processorSpeedMHz; }
  std::optional<uint64_t> FreeDiskBytes() const override { return facts_.freeDiskBytes; }
  std::optional<std::string> HostProcessName() const override { return facts_.hostProcessName; }
  int32_t SystemScriptLanguage() const override { return facts_.systemScriptLanguage; }
  void Beep() override;
  std::optional<platform::Rect> MainScreenArea() const override { return facts_.mainScreenArea; }
  platform::DateConventions DateConventions() const override;

  HostFacts& Facts() { return facts_; }
  int BeepCount() const { return beeps_; }

 private:
  HostFacts facts_;
  std::ostream& out_;
  int beeps_ = 0;
  mutable std::optional<platform::DateConventions> machineConventions_;  // read when first asked
};

class PlayerClipboard : public host::Clipboard {
 public:
  bool HoldsText() const override { return text_.has_value(); }
  std::optional<std::string> Text() const override { return text_; }
  void Clear() override { text_.reset(); }
  void PutText(std::string_view text) override { text_ = std::string(text); }

 private:
  std::optional<std::string> text_;  // empty at start
};

class PlayerHost : public host::Host {
 public:
  PlayerHost(HostFacts facts, uint32_t startSeconds1904, std::ostream& out)
      : clock_(startSeconds1904, [this] { return GetSystemInfo().DateConventions(); }),
        timers_(clock_), system_(std::move(facts), out), imaging_(out), transfers_(out), dialogs_(out),
        files_(out, dialogs_), printing_(out, dialogs_, renderer_) {}

  // The folder given, created when it is missing; nothing when none was given or it
  // cannot be made.
  std::optional<std::filesystem::path> PreferencesFolder() override;
  host::Imaging& GetImaging() override { return imaging_; }
  host::Printing& GetPrinting() override { return printing_; }
  host::Clock& GetClock() override { return clock_; }
  host::SystemInfo& GetSystemInfo() override { return system_; }
  host::Clipboard& GetClipboard() override { return clipboard_; }
  host::EventLoop& GetEventLoop() override { return timers_; }
  host::TransferService& GetTransfers() override { return transfers_; }
  host::FileServices& GetFileServices() override { return files_; }
  std::optional<uint64_t> MemoryBudget() const override { return memoryBudget_; }

  // The memory each instance's objects may hold (nothing: the component's default).
  void SetMemoryBudget(std::optional<uint64_t> bytes) { memoryBudget_ = bytes; }
  // The preferences folder; none by default, so that a host made for a test writes none.
  void SetPreferencesFolder(std::optional<std::filesystem::path> folder) { preferences_ = std::move(folder); }
  // The folder, not created.
  const std::optional<std::filesystem::path>& PreferencesFolderSetting() const { return preferences_; }
  VirtualClock& Clock() { return clock_; }
  PlayerImaging& Imaging() { return imaging_; }
  TimerLoop& Timers() { return timers_; }
  PlayerSystemInfo& System() { return system_; }
  PlayerClipboard& Clipboard() { return clipboard_; }
  PlayerTransfers& Transfers() { return transfers_; }
  PlayerFiles& Files() { return files_; }
  FrameRenderer& Renderer() { return renderer_; }
  DialogAnswers& Dialogs() { return dialogs_; }
  PlayerPrinting& Printing() { return printing_; }

 private:
  VirtualClock clock_;
  TimerLoop timers_;
  PlayerSystemInfo system_;
  PlayerClipboard clipboard_;
  PlayerImaging imaging_;
  PlayerTransfers transfers_;
  FrameRenderer renderer_;
  DialogAnswers dialogs_;
  PlayerFiles files_;
  PlayerPrinting printing_;
  std::optional<uint64_t> memoryBudget_;
  std::optional<std::filesystem::path> preferences_;
};

}  // namespace pelo::player
