// The statements of the host and of files outside the movies: host, prefs, answer,
// cookie-file and cookie-lock lines.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "platform/dates.h"
#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// The 1904 clock counts seconds in 32 bits: up to 2040-02-06 06:28:15.
constexpr int64_t kLatestSeconds1904 = std::numeric_limits<uint32_t>::max();
// Counted in bytes. The zone's length is tested before platform::IsKnownTimeZone, so a longer text
// is refused without that lookup.
constexpr size_t kMaxZoneOrLocale = 64;

// "YYYY-MM-DD HH:MM:SS" as local seconds since 1904, or nothing when it is not such a
// time on the 1904 clock.
std::optional<uint32_t> LocalSecondsOfText(std::string_view text) {
  // The size test comes first because the indexes after it, and the fields read below, rely on
  // there being exactly 19 bytes.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  // Takes digits only, so a sign or a blank inside a field refuses the whole text. "2040" builds
  // up as 2, 20, 204, 2040.
  auto field = [&](size_t start, size_t length) -> std::optional<int64_t> {
    int64_t value = 0;
    for (size_t k = start; k < start + length; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      value = value * 10 + (text[k] - '0');
    }
    return value;
  };
  std::optional<int64_t> year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
                         minute = field(14, 2), second = field(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  platform::LongDateRecord fields;  // four and two digits fit its 16-bit fields
  fields.year = static_cast<int16_t>(*year);
  fields.month = static_cast<int16_t>(*month);
  fields.day = static_cast<int16_t>(*day);
  fields.hour = static_cast<int16_t>(*hour);
  fields.minute = static_cast<int16_t>(*minute);
  fields.second = static_cast<int16_t>(*second);
  std::optional<platform::LongDateTime> seconds =
      platform::ValidDate(fields, platform::kDateFields | platform::kTimeFields);
  // A time before 1904 counts as negative, and one past 4294967295 would wrap in the cast below,
  // so both are refused here.
  if (!seconds || *seconds < 0 || *seconds > kLatestSeconds1904) return std::nullopt;
  return static_cast<uint32_t>(*seconds);
}

// The result tells only whether the key is one of the host's. A bad value for a known key still
// returns true, since the failure is kept in the reader; the value_or fillers merely give the
// field something to hold in that case.
bool TakeHostKey(LineReader& reader, HostStatement& host, std::string_view key) {
  if (key == "cpu-mhz") {
    host.processorSpeedMHz = reader.Integer("processor speed", 0, kInt32Max).value_or(0);
  } else if (key == "free-bytes") {
    // `none`: the fact is fixed, as a query that fails.
    if (reader.Keyword("none")) {
      host.freeDiskBytes = std::optional<uint64_t>();
    } else {
      std::optional<int64_t> bytes = reader.Integer("free bytes", 0, kInt64Max);
      host.freeDiskBytes = std::optional<uint64_t>(bytes.value_or(0));
    }
  } else if (key == "name") {
    if (reader.Keyword("none")) {
      host.hostProcessName = std::optional<std::string>();
    } else {
      host.hostProcessName = reader.String("host name");
    }
  } else if (key == "language") {
    host.systemScriptLanguage = reader.Int32("language code").value_or(0);
  } else if (key == "now") {
    std::optional<std::string> text = reader.String("now");
    // When no string could be read there is nothing to convert, and the check is skipped so that
    // the message about the format does not stand in for the reader's own.
    if (text) {
      host.now = LocalSecondsOfText(*text);
      if (!host.now)
        reader.Fail("now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got " +
                    QuoteWord(*text));
    }
  } else if (key == "zone") {
    host.zone = reader.String("time zone");
    if (host.zone && (host.zone->size() > kMaxZoneOrLocale || !platform::IsKnownTimeZone(*host.zone)))
      reader.Fail("unknown time zone " + QuoteWord(*host.zone));
  } else if (key == "locale") {
    host.locale = reader.String("locale");
    if (host.locale && (host.locale->empty() || host.locale->size() > kMaxZoneOrLocale))
      reader.Fail("a locale is a name such as \"de_DE\", got " + QuoteWord(*host.locale));
  } else if (key == "ticks") {
    host.ticks = static_cast<uint32_t>(reader.Integer("tick count", 0, kScriptIntegerMax).value_or(0));
  } else if (key == "screen") {
    host.screen = RectangleOrNone(reader, "screen");
  } else if (key == "files" || key == "home" || key == "cwd") {
    // The three folder keys share one reading and one check; the key then picks the member to
    // fill. If no string was read, the empty optional is moved on and the member stays without a
    // folder.
    std::optional<std::string> folder = reader.String("folder");
    if (folder && (folder->empty() || folder->find('\0') != std::string::npos)) {
      reader.Fail("a folder needs a name without NUL bytes");
    } else {
      (key == "files" ? host.files : key == "home" ? host.home : host.cwd) = std::move(folder);
    }
  } else if (key == "refuse") {
    // Each word stands for one refusal flag, so a new refusal needs an entry here as well as its
    // constant.
    host.refusals = ReadRefusals(reader, {{"offscreens", refusal::kOffscreens},
                                          {"track-drawing", refusal::kTrackDrawing},
                                          {"print-setup", refusal::kPrintSetup},
                                          {"print-document", refusal::kPrintDocument},
                                          {"print-pages", refusal::kPrintPages},
                                          {"print-drawing", refusal::kPrintDrawing}});
  } else if (key == "paper") {
    host.paper = reader.Rectangle("paper");
  } else {
    // Not a key of the host line; ReadOptions gets this answer through the callback in ParseHost.
    return false;
  }
  return true;
}

}  // namespace

bool ParseHost(ParseContext& context, LineReader& reader, StatementWhat& what) {
  if (context.sawHost) {
    reader.Fail("the host is described twice");
    return false;
  }
  // Set before the options are read, so a host line with a bad option still counts as the one
  // description.
  context.sawHost = true;
  HostStatement host;
  // Keys may come in any order, as TakeHostKey writes each one to its own member of host without
  // looking at the others.
  context.ReadOptions(reader, [&](std::string_view key) { return TakeHostKey(reader, host, key); });
  what = std::move(host);
  return true;
}

bool ParsePrefs(ParseContext& context, LineReader& reader, StatementWhat& what) {
  if (context.sawPrefs) {
    reader.Fail("the preferences folder is given twice");
    return false;
  }
  // As with the host, the line counts as given from here on, even if its folder turns out to be
  // bad.
  context.sawPrefs = true;
  std::optional<std::string> folder = reader.String("preferences folder");
  if (!folder) return false;
  // An empty name would name no folder, and a NUL byte would cut the name short where it is passed
  // on as a C string.
  if (folder->empty() || folder->find('\0') != std::string::npos) {
    reader.Fail("the preferences folder needs a name without NUL bytes");
    return false;
  }
  what = PrefsStatement{std::move(*folder)};
  return true;
}

bool ParseCookieFile(ParseContext&, LineReader& reader, StatementWhat& what) {
  return ParseTextOrNone<CookieFileStatement>(reader, what, "cookie file text or none");
}

bool ParseCookieLock(ParseContext&, LineReader& reader, StatementWhat& what) {
  // Both words give the same statement: true stands for hold and false for release. There is no
  // default, so a bare cookie-lock line falls through to the failure below.
  if (reader.Keyword("hold")) {
    what = CookieLockStatement{true};
    return true;
  }
  if (reader.Keyword("release")) {
    what = CookieLockStatement{false};
    return true;
  }
  reader.Fail("cookie-lock what? (hold or release)");
  return false;
}

}  // namespace pelo::player
