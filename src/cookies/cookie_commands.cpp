// The global cookie commands. A cookie refused or a save that kept its cookies for the next
// one is reported; otherwise a command that cannot act changes nothing or writes its
// fallback value.

#include "cookies/cookie_commands.h"

#include <optional>
#include <string>
#include <string_view>

#include "component/command.h"
#include "cookies/cookie_track.h"
#include "objects/storage_text.h"
#include "pelo/platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// An instance without a cookie store (its host has no preferences folder) saves, loads
// and stores nothing, and reads every cookie as 0.
CookieStore* Cookies(Command& command) { return command.Context().cookieStore; }

// A cookie refused, or a save that kept its cookies for the next one, is reported at
// message level 1 in the form objects report their errors, under the store's own prefix.
constexpr std::string_view kCookiesMessagePrefix = "COOKIES::";

// A save that failed is told to a host that listens for it (cookiesNotSaved), and not as
// a withheld message too.
void ReportCookieError(Command& command, std::string_view method, CookieError error, bool toldAsSave = false) {
  ObjectContext& context = command.Context();
  if (error == CookieError::kNone) return;
  std::string report(kCookiesMessagePrefix);
  report += method;
  report += " Error: ";
  report += CookieErrorText(error);
  report += ".";
  if (context.messageReportLevel < message_level::kError) {
    if (!toldAsSave && context.WithholdsWhileOff(message_level::kError)) context.withheldMessage(report);
    return;
  }
  report += "\r";
  context.messages.Append(report);
}

void SaveCookies(Command& command) {
  CookieStore* cookies = Cookies(command);
  if (!cookies) return;
  CookieError error = cookies->Save();
  const bool told = error != CookieError::kNone && command.Context().cookiesNotSaved;
  if (told) command.Context().cookiesNotSaved(CookieErrorText(error));
  ReportCookieError(command, "SaveCookies", error, told);
}

void LoadCookies(Command& command) {
  if (CookieStore* cookies = Cookies(command)) cookies->Reload();
}

// The value is kept as the decimal text of the signed 32-bit number.
void SetCookie(Command& command) {
  CookieStore* cookies = Cookies(command);
  if (!cookies || !command.String(0) || !command.String(1)) return;
  ReportCookieError(command, "SetCookie",
                    cookies->StoreCookie(command.String(0), command.String(1), std::to_string(command.Integer(2))));
}

// The cookie's leading decimal number, read as "%d" reads it but saturating; 0 when
// there is none.
void GetCookie(Command& command) {
  CookieStore* cookies = Cookies(command);
  std::optional<std::string> text = cookies ? cookies->ReadCookie(command.String(0), command.String(1)) : std::nullopt;
  const int32_t value = text ? ReadInt32(*text).value_or(0) : 0;
  command.WriteNumber(2, static_cast<float>(value));
}

// The track a Target parameter resolves to; nothing for another class or no track.
TrackRef CookieTrack(Command& command, int k) {
  PeloTarget* target = command.GetObject<PeloTarget>(k);
  return target ? target->ResolveTrackTarget() : TrackRef{};
}

void SaveCookiesToTrack(Command& command) {
  CookieStore* cookies = Cookies(command);
  if (!cookies) return;
  if (TrackRef track = CookieTrack(command, 0))
    WriteCookiesToTrack(*cookies, command.String(1), track, command.Integer(2), command.Integer(3));
}

void LoadCookiesFromTrack(Command& command) {
  CookieStore* cookies = Cookies(command);
  if (!cookies) return;
  if (TrackRef track = CookieTrack(command, 0))
    ReadCookiesFromTrack(*cookies, command.String(1), track, command.Integer(2));
}

const GlobalCommand kRows[] = {
    {FourCC("W002"), "SaveCookies", "", "", &SaveCookies},
    {FourCC("W003"), "LoadCookies", "", "", &LoadCookies},
    {FourCC("W004"), "SetCookie", "ssn", "application-id data-id value", &SetCookie},
    {FourCC("W005"), "GetCookie", "ssn", "application-id data-id result", &GetCookie},
    {FourCC("W00V"), "SaveCookiesToTrack", "nsnn", "target application-id start duration", &SaveCookiesToTrack},
    {FourCC("W00W"), "LoadCookiesFromTrack", "nsn", "target application-id time", &LoadCookiesFromTrack},
};

}  // namespace

constexpr GlobalCommandTable kCookieCommands = kRows;

}  // namespace pelo
