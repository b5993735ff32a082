/*
 * Supplies machine facts, a clock that moves only when told to, and the timers that hang on it.
 * MachineHostFacts gathers the facts, and HostFacts::Apply lays a script's fixed values over them.
 * TimerLoop::Advance steps the clock from one due tick to the next and fires what is due there, so
 * tasks read the tick they were due at. The clock turns ticks into local seconds through the zone
 * that PlayerSystemInfo reports, and keeps its starting instant in UTC once it is known.
 */
#include "player/run/host.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "player/run/date_conventions.h"

namespace pelo::player {

namespace {

constexpr int32_t kFallbackProcessorSpeedMHz = 1000;
// 66 years with 17 leap days are 24107 days of 86400 seconds.
constexpr uint32_t kSecondsFrom1904To1970 = 2082844800;
constexpr int kTicksPerSecond = 60;
// Longer than any run can last, short enough that adding it to the clock cannot overflow.
constexpr double kLongestDelayTicks = 0x1p50;

// A file that cannot be opened reads as an empty string. Reading to the end matters for /proc,
// whose files report a size of 0.
std::string ReadWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<int32_t> ProcessorSpeedOfCpuFrequency() {
  std::string kilohertz = ReadWholeFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  // The file holds kilohertz: "3600000" gives 3600 MHz. Missing or unreadable text parses as 0 and
  // yields nothing.
  long value = std::strtol(kilohertz.c_str(), nullptr, 10);
  if (value <= 0) return std::nullopt;
  return static_cast<int32_t>(value / 1000);
}

std::optional<uint64_t> FreeBytesOfCurrentDirectory() {
  struct statvfs volume {};
  if (statvfs(".", &volume) != 0) return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; widening first keeps
  // the product in 64 bits.
  return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

std::string BaseName(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string_view LocaleOfMessages() {
  // The first variable that is set and not empty wins, so the order is the precedence.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

struct LanguageCode {
  std::string_view language;  // ISO 639-1
  int32_t code;
};

// The classic script language codes of the languages that have a two-letter name.
constexpr LanguageCode kLanguageCodes[] = {
    {"en", 0},   {"fr", 1},   {"de", 2},   {"it", 3},   {"nl", 4},   {"sv", 5},   {"es", 6},
    {"da", 7},   {"pt", 8},   {"no", 9},   {"nb", 9},   {"he", 10},  {"iw", 10},  {"ja", 11},
    {"ar", 12},  {"fi", 13},  {"el", 14},  {"is", 15},  {"mt", 16},  {"tr", 17},  {"hr", 18},
    {"ur", 20},  {"hi", 21},  {"th", 22},  {"ko", 23},  {"lt", 24},  {"pl", 25},  {"hu", 26},
    {"et", 27},  {"lv", 28},  {"se", 29},  {"fo", 30},  {"fa", 31},  {"ru", 32},  {"ga", 35},
    {"sq", 36},  {"ro", 37},  {"cs", 38},  {"sk", 39},  {"sl", 40},  {"yi", 41},  {"sr", 42},
    {"mk", 43},  {"bg", 44},  {"uk", 45},  {"be", 46},  {"uz", 47},  {"kk", 48},  {"hy", 51},
    {"ka", 52},  {"mo", 53},  {"ky", 54},  {"tg", 55},  {"tk", 56},  {"mn", 58},  {"ps", 59},
    {"ku", 60},  {"ks", 61},  {"sd", 62},  {"bo", 63},  {"ne", 64},  {"sa", 65},  {"mr", 66},
    {"bn", 67},  {"as", 68},  {"gu", 69},  {"pa", 70},  {"or", 71},  {"ml", 72},  {"kn", 73},
    {"ta", 74},  {"te", 75},  {"si", 76},  {"my", 77},  {"km", 78},  {"lo", 79},  {"vi", 80},
    {"id", 81},  {"tl", 82},  {"ms", 83},  {"am", 85},  {"ti", 86},  {"om", 87},  {"so", 88},
    {"sw", 89},  {"rw", 90},  {"rn", 91},  {"ny", 92},  {"mg", 93},  {"eo", 94},  {"cy", 128},
    {"eu", 129}, {"ca", 130}, {"la", 131}, {"qu", 132}, {"gn", 133}, {"ay", 134}, {"tt", 135},
    {"ug", 136}, {"dz", 137}, {"jv", 138}, {"su", 139}, {"gl", 140}, {"af", 141}, {"br", 142},
    {"iu", 143}, {"gd", 144}, {"gv", 145}, {"to", 147}, {"kl", 149}, {"az", 150}, {"nn", 151},
};

// Chinese is left out of the table because its code depends on the region as well as the language.
constexpr int32_t kTraditionalChinese = 19;
constexpr int32_t kSimplifiedChinese = 33;

// Rounds to the nearest tick: 0.1 seconds give 6, and 0.005 seconds give 0. The upper limit is
// applied before the cast, since converting a double too large for the integer is undefined.
uint64_t DelayInTicks(double seconds) {
  double ticks = std::round(seconds * kTicksPerSecond);
  if (!(ticks >= 0)) return 0;  // negative or NaN
  return static_cast<uint64_t>(std::min(ticks, kLongestDelayTicks));
}

}  // namespace

// Only values the statement gives replace the old ones, so several statements add up and a later
// one wins for the same fact.
void HostFacts::Apply(const HostStatement& fixed) {
  if (fixed.processorSpeedMHz) processorSpeedMHz = *fixed.processorSpeedMHz;
  if (fixed.freeDiskBytes) freeDiskBytes = *fixed.freeDiskBytes;
  if (fixed.hostProcessName) hostProcessName = *fixed.hostProcessName;
  if (fixed.systemScriptLanguage) systemScriptLanguage = *fixed.systemScriptLanguage;
  if (fixed.screen) mainScreenArea = *fixed.screen;
  if (fixed.zone) zone = *fixed.zone;
  if (fixed.locale) locale = *fixed.locale;
}

std::optional<std::filesystem::path> DefaultPreferencesFolder(
    const std::function<const char*(const char*)>& variable) {
  const char* config = variable("XDG_CONFIG_HOME");
  if (config && *config) return std::filesystem::path(config) / "pelo";
  const char* home = variable("HOME");
  std::string homeFolder = home ? home : "";
  if (homeFolder.empty()) {
    // The account's home when the environment has none.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to name, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // A lookup that finds no account also returns 0, so `found` must be tested too. pw_dir points
    // into the buffer, and the assignment copies it before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      homeFolder = found->pw_dir;
  }
  if (homeFolder.empty()) return std::nullopt;
  return std::filesystem::path(homeFolder) / ".config" / "pelo";
}

std::optional<int32_t> ProcessorSpeedOfCpuInfo(std::string_view cpuInfo) {
  constexpr std::string_view kField = "cpu MHz";
  while (!cpuInfo.empty()) {
    size_t end = cpuInfo.find('\n');
    std::string_view line = cpuInfo.substr(0, end);
    // The line is taken off before any `continue`, so each pass shortens the text and the loop
    // ends.
    cpuInfo.remove_prefix(end == std::string_view::npos ? cpuInfo.size() : end + 1);
    if (line.substr(0, kField.size()) != kField) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string value(line.substr(colon + 1));
    char* parsed = nullptr;
    double megahertz = std::strtod(value.c_str(), &parsed);
    // Refuses text without a number, zero, negatives and NaN, and values from 2^31 up, which the
    // cast could not hold. A bad number ends the search; a line without a colon is merely passed
    // over.
    if (parsed == value.c_str() || !(megahertz > 0) || megahertz >= 2147483648.0) return std::nullopt;
    return static_cast<int32_t>(megahertz);
  }
  return std::nullopt;
}

int32_t LanguageCodeOfLocale(std::string_view locale) {
  // "fr_CH.UTF-8" is cut at "_" to "fr" and gives 1. "C" matches no entry and falls through to 0.
  size_t languageEnd = locale.find_first_of("_.@");
  std::string_view language = locale.substr(0, languageEnd);
  if (language == "zh") {
    // Without a separator languageEnd is npos and the sum wraps to 0; the region is then
    // meaningless, but the size test below keeps it from counting. "zh_TW.UTF-8" gives 19, plain
    // "zh" and "zh_CN" give 33.
    std::string_view region = locale.substr(std::min(languageEnd + 1, locale.size()), 2);
    bool traditional = languageEnd < locale.size() && locale[languageEnd] == '_' &&
                       (region == "TW" || region == "HK" || region == "MO");
    return traditional ? kTraditionalChinese : kSimplifiedChinese;
  }
  for (const LanguageCode& entry : kLanguageCodes) {
    if (entry.language == language) return entry.code;
  }
  return 0;
}

HostFacts MachineHostFacts(std::string_view programPath) {
  HostFacts facts;
  // The order of preference is /proc/cpuinfo, then the cpufreq file, then the fallback. The
  // arguments of value_or are evaluated either way, so both files are read each time.
  facts.processorSpeedMHz =
      ProcessorSpeedOfCpuInfo(ReadWholeFile("/proc/cpuinfo"))
          .value_or(ProcessorSpeedOfCpuFrequency().value_or(kFallbackProcessorSpeedMHz));
  facts.freeDiskBytes = FreeBytesOfCurrentDirectory();
  facts.hostProcessName = BaseName(programPath);
  facts.systemScriptLanguage = LanguageCodeOfLocale(LocaleOfMessages());
  return facts;
}

uint32_t LocalSecondsSince1904() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The 1904 clock ran on local time and wraps in 2040, as it did.
  return static_cast<uint32_t>(static_cast<int64_t>(now) + local.tm_gmtoff + kSecondsFrom1904To1970);
}

platform::DateConventions VirtualClock::Zone() const {
  return zone_ ? zone_() : platform::DateConventions{"", "Etc/UTC"};
}

// Fixes the start as an instant at the first reading instead of in the constructor: PlayerHost
// builds its clock before the system info that its zone source asks. Later calls change nothing
// until SetStartSeconds clears the instant.
void VirtualClock::KeepInstant() const {
  if (startUTC_) return;
  const platform::LongDateTime local = startLocal_;
  startUTC_ = platform::ConvertLocalTimeToUTC(local, Zone()).value_or(local);
}

uint32_t VirtualClock::SecondsSince1904() const {
  KeepInstant();
  // Whole seconds only: tick 150 is 2 seconds after the start.
  const platform::LongDateTime utc = *startUTC_ + static_cast<platform::LongDateTime>(now_ / kTicksPerSecond);
  // Up to 60 ticks share a second, so the zone is asked once for all of them. Whoever changes the
  // zone has to call ZoneWillChange, or the old reading stands until the next second.
  if (lastReadUTC_ == utc) return lastReading_;
  // Past the calendar's span the zone's offset is not known; the time stays UTC there.
  lastReading_ = static_cast<uint32_t>(platform::ConvertUTCToLocalTime(utc, Zone()).value_or(utc));
  lastReadUTC_ = utc;
  return lastReading_;
}

host::EventLoop::TimerID TimerLoop::InstallTimer(double firstDelay, double interval,
                                                 std::function<void()> fire) {
  TimerID id = nextID_++;
  // At least one tick, so a timer installed by a firing task is never due in the tick being fired.
  uint64_t delay = std::max<uint64_t>(DelayInTicks(firstDelay), 1);
  // A positive interval that rounds to 0 becomes 1: stored as 0 it would mark a timer that fires
  // once.
  uint64_t every = interval > 0 ? std::max<uint64_t>(DelayInTicks(interval), 1) : 0;
  if (hook_) fire = hook_(std::move(fire));
  timers_[id] = {clock_.Now() + delay, every, std::make_shared<std::function<void()>>(std::move(fire))};
  return id;
}

// erase returns 0 for an unknown ID, so only real removals count. One-shot timers that have fired
// are erased in FireDue and not counted.
void TimerLoop::RemoveTimer(TimerID timer) { removals_ += timers_.erase(timer); }

std::vector<TimerLoop::Schedule> TimerLoop::Schedules() const {
  std::vector<Schedule> schedules;
  for (const auto& [id, timer] : timers_) schedules.push_back({id, timer.due, timer.interval});
  return schedules;
}

// Looks for the earliest due tick anew in each round, because a task may install or remove timers.
// From tick 0, a timer due at 10 with interval 10 and an advance of 25 fires at 10 and 20, and the
// clock ends at 25.
void TimerLoop::Advance(uint32_t ticks) {
  uint64_t end = clock_.Now() + ticks;
  for (;;) {
    std::optional<uint64_t> next;
    for (const auto& [id, timer] : timers_) {
      if (!next || timer.due < *next) next = timer.due;
    }
    if (!next || *next > end) break;
    // The clock moves before the tasks run, so timers they install are counted from this tick.
    clock_.SetNow(*next);
    FireDue(*next);
  }
  clock_.SetNow(end);
}

void TimerLoop::FireDue(uint64_t now) {
  // The IDs are collected first because tasks may change the map, which would upset a loop over
  // it.
  std::vector<TimerID> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due == now) due.push_back(id);
  }
  for (TimerID id : due) {
    auto found = timers_.find(id);
    if (found == timers_.end()) continue;  // removed by an earlier firing of this tick
    std::shared_ptr<std::function<void()>> fire = found->second.fire;
    // Rescheduled or erased before the call: afterwards `found` may be invalid, as the task can
    // remove its own timer.
    if (found->second.interval > 0) {
      found->second.due += found->second.interval;
    } else {
      timers_.erase(found);
    }
    (*fire)();
  }
}

// The machine's conventions are read only when the zone or the locale is not fixed, and then kept;
// with both fixed, the default value is overwritten in full.
platform::DateConventions PlayerSystemInfo::DateConventions() const {
  if (!facts_.zone || !facts_.locale) {
    if (!machineConventions_) machineConventions_ = MachineDateConventions();
  }
  platform::DateConventions conventions = machineConventions_.value_or(platform::DateConventions{});
  if (facts_.zone) conventions.zone = *facts_.zone;
  if (facts_.locale) conventions.locale = LocaleOfSetting(*facts_.locale);
  return conventions;
}

std::optional<std::filesystem::path> PlayerHost::PreferencesFolder() {
  if (!preferences_) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*preferences_, error);
  // The error is tested, not the return value, which is also false when the folder already exists.
  if (error) return std::nullopt;
  return preferences_;
}

void PlayerSystemInfo::Beep() {
  ++beeps_;
  out_ << "beep\n";
}

}  // namespace pelo::player
