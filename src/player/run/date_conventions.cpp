/*
 * Works out a locale and a time zone from environment variables and, when TZ is empty, from the
 * system's zone link or zone name file. ReadDateConventions drives the rest and takes its sources
 * as an argument, so other paths and variables can stand in for the machine's. Every zone
 * candidate passes through KnownZone, and one that fails there ends as UTC unless another source
 * follows. No step reports an error; a missing source merely leads to the next choice or the
 * default.
 */
#include "player/run/date_conventions.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace pelo::player {
namespace {

constexpr std::string_view kPOSIXLocale = "en_US_POSIX";
constexpr std::string_view kUTC = "Etc/UTC";
constexpr std::string_view kZoneFilesFolder = "zoneinfo/";
constexpr size_t kMaxZoneFileLine = 256;

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // For " UTC\n" first is 1 and the last non-blank is at 3, so the length is 3 - 1 + 1 = 3.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A name the zone rules know, or nothing.
std::optional<std::string> KnownZone(std::string_view name) {
  if (name.empty() || !platform::IsKnownTimeZone(name)) return std::nullopt;
  return std::string(name);
}

std::optional<std::string> ZoneOfTZ(std::string_view tz) {
  // A TZ of just ":" becomes empty here and so ends as UTC, not as the system's zone.
  if (!tz.empty() && tz.front() == ':') tz.remove_prefix(1);
  if (!tz.empty() && tz.front() == '/') {
    std::string named = ZoneOfZoneFilePath(tz);
    if (named.empty()) {
      // The path does not name a zone itself, but it may be a link to one, as /etc/localtime often
      // is. Only one link is followed.
      std::error_code error;
      std::filesystem::path target = std::filesystem::read_symlink(std::string(tz), error);
      if (!error) named = ZoneOfZoneFilePath(target.string());
    }
    return KnownZone(named);
  }
  return KnownZone(tz);
}

std::optional<std::string> SystemZone(const ConventionSources& sources) {
  std::error_code error;
  std::filesystem::path target = std::filesystem::read_symlink(sources.localtimePath, error);
  if (!error) {
    // A link to an unknown zone does not end the search; the name file is still tried.
    if (std::optional<std::string> zone = KnownZone(ZoneOfZoneFilePath(target.string()))) return zone;
  }
  std::ifstream file(sources.timezonePath);
  std::array<char, kMaxZoneFileLine> line{};
  // getline fails when a line fills the buffer, yet gcount then shows that characters were read,
  // so the first 255 are still used. An empty file gives a count of 0 and no zone.
  if (file.getline(line.data(), line.size()) || file.gcount() > 0) {
    return KnownZone(Trimmed(std::string_view(line.data())));
  }
  return std::nullopt;
}

}  // namespace

ConventionSources MachineConventionSources() {
  ConventionSources sources;
  sources.variable = [](const char* name) -> const char* { return std::getenv(name); };
  return sources;
}

std::string LocaleOfSetting(std::string_view setting) {
  // The cut is at the first '.' or '@': "de_DE.UTF-8@euro" gives "de_DE", and "C.UTF-8" gives "C",
  // which then becomes the POSIX locale. With neither sign, find_first_of returns npos and substr
  // keeps everything.
  std::string_view locale = setting.substr(0, setting.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::string(kPOSIXLocale);
  return std::string(locale);
}

std::string ZoneOfZoneFilePath(std::string_view path) {
  // The last "zoneinfo/" counts, and what precedes it does not matter, so relative links work too:
  // "../usr/share/zoneinfo/posix/Europe/Paris" gives "Europe/Paris".
  size_t folder = path.rfind(kZoneFilesFolder);
  if (folder == std::string_view::npos) return {};
  std::string_view name = path.substr(folder + kZoneFilesFolder.size());
  // The copies of the zone files for POSIX time and for time with leap seconds.
  for (std::string_view variant : {"posix/", "right/"}) {
    if (name.starts_with(variant)) name.remove_prefix(variant.size());
  }
  return std::string(name);
}

platform::DateConventions ReadDateConventions(const ConventionSources& sources) {
  auto variable = [&](const char* name) -> std::string_view {
    const char* value = sources.variable ? sources.variable(name) : nullptr;
    return value ? std::string_view(value) : std::string_view();
  };
  platform::DateConventions conventions;
  std::string_view setting;
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    setting = variable(name);
    if (!setting.empty()) break;
  }
  conventions.locale = LocaleOfSetting(setting);

  std::string_view tz = variable("TZ");
  std::optional<std::string> zone = tz.empty() ? SystemZone(sources) : ZoneOfTZ(tz);
  conventions.zone = zone.value_or(std::string(kUTC));
  return conventions;
}

platform::DateConventions MachineDateConventions() { return ReadDateConventions(MachineConventionSources()); }

}  // namespace pelo::player
