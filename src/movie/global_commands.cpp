// The global commands, class letter '0': host queries, message output, bit arithmetic
// on 16-bit values, string helpers and the digest. No global command reports an error
// of its own; one that cannot act changes nothing or writes its fallback value.

#include <md5.h>

#include <cstdio>
#include <optional>
#include <string>

#include "collections/list.h"
#include "collections/text.h"
#include "component/command.h"
#include "component/text_output.h"
#include "geometry/object_geometry.h"
#include "geometry/rectangle.h"
#include "movie/back_buffer.h"
#include "movie/global_commands.h"
#include "movie/movie_editing.h"
#include "movie/target.h"
#include "movie/vr_commands.h"
#include "net/url_commands.h"
#include "objects/pelo_object.h"
#include "objects/storage_text.h"
#include "platform/fixed_point.h"
#include "platform/fourcc.h"
#include "platform/matrix.h"
#include "storage/cookie_track.h"

namespace pelo {

namespace {

using platform::FourCC;

constexpr int32_t kVersion = 3;
// A limit in bytes, not characters; GetHostName applies it just before the name is handed to the
// script.
constexpr size_t kMaxHostNameLength = 255;

// The handlers below reach the operating system through this one accessor. It dereferences the
// host without a check, so a command must not run before `globals.host` is set.
host::SystemInfo& System(Command& command) { return command.globals.host->GetSystemInfo(); }

void Beep(Command& command) { System(command).Beep(); }

// The level is stored as given, without a range check. It works as a threshold: DebugMessage
// appends its text only while the stored level is at least `message_level::kDebug`, so any lower
// number silences it.
void SetMessageLevel(Command& command) { command.Context().messageReportLevel = command.Integer(0); }

void GetProcessorSpeed(Command& command) {
  // The system reports the speed as a 16-bit signed number of MHz.
  command.WriteNumber(0, static_cast<int16_t>(System(command).ProcessorSpeedMHz()));
}

void ReturnZero(Command& command) { command.WriteNumber(0, 0); }

// The variants that take a string first and return zero in their last parameter.
template <int kResult>
void ReturnZeroAt(Command& command) {
  // `kResult` counts from 0 over all parameters, strings included, so it has to match the
  // signature in the table: "sn" goes with 1 and "snnn" with 3. The parameters before it are not
  // read.
  command.WriteNumber(kResult, 0);
}

// The result is in whole kilobytes, and an unknown amount is written as 0, the same as a disk with
// less than 1024 bytes free.
void GetFreeDiskSpace(Command& command) {
  std::optional<uint64_t> bytes = System(command).FreeDiskBytes();
  // The division is done on the 64-bit integer before the conversion, so 1536 bytes give 1. A
  // float holds whole numbers exactly only up to 16777216, so from 16 GB of free space upwards the
  // figure may be rounded.
  command.WriteNumber(0, bytes ? static_cast<float>(*bytes / 1024) : 0.0f);
}

// Without a name the result parameter keeps its old value, unlike the numeric queries here, which
// write a fallback.
void GetHostName(Command& command) {
  std::optional<std::string> name = System(command).HostProcessName();
  // `substr` clips its count to the length of the name, so shorter names pass whole. The view
  // points into `name`, which has to stay alive until WriteString returns.
  if (name) command.WriteString(0, std::string_view(*name).substr(0, kMaxHostNameLength));
}

void GetVersion(Command& command) { command.WriteNumber(0, kVersion); }

void DebugMessage(Command& command) {
  ObjectContext& context = command.Context();
  // The level is tested first, so the string is not asked for while debug messages are off. A
  // missing string appends nothing.
  if (context.messageReportLevel >= message_level::kDebug && command.String(0))
    context.messages.Append(command.String(0));
}

// 16-bit arithmetic. Shifts and bit numbers count modulo 32; the results are 0 to 65535.
uint32_t Low16(int32_t value) { return static_cast<uint32_t>(value) & 0xFFFF; }
// The mask keeps the count within 0 to 31, because C++ leaves a shift of a 32-bit value by 32 or
// more, or by a negative count, undefined. A count of 33 acts as 1 and -1 acts as 31.
uint32_t BitCount(int32_t count) { return static_cast<uint32_t>(count) & 31; }

void ShiftLeft16(Command& command) {
  // The shift runs in 32 unsigned bits and the final mask drops what left the lower half: 0x8001
  // shifted by 1 is 0x10002, which gives 2. Counts from 16 to 31 therefore give 0. Every 16-bit
  // result fits a float exactly.
  command.WriteNumber(2, static_cast<float>((Low16(command.Integer(0)) << BitCount(command.Integer(1))) & 0xFFFF));
}

void ShiftRight16(Command& command) {
  // Reducing the value to 16 unsigned bits first makes this a logical shift that fills with zeros:
  // -2 becomes 0xFFFE, and shifted by 1 it gives 32767. The result cannot grow, so no second mask
  // is needed.
  command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0)) >> BitCount(command.Integer(1))));
}

// Rotations count modulo 16 with the sign of the count; a negative count gives 0.
uint32_t Rotate16(uint32_t value, int32_t count, bool left) {
  // The remainder in C++ takes the sign of the count: 17 gives 1 and -3 gives -3. A negative
  // multiple of 16 leaves 0, not a negative remainder, so a count of -16 returns the value
  // unchanged instead of 0.
  int32_t k = count % 16;
  if (k < 0) return 0;
  if (k == 0) return value;
  // The bits pushed out at one end are brought in at the other by the opposite shift of 16 - k.
  // For 0x8001 and k = 1, left makes 0x10003, masked to 0x0003, and right makes 0x4000C000, masked
  // to 0xC000. The value must already be within 16 bits, or its upper bits would be shifted down
  // into the result; both callers pass it through Low16.
  uint32_t rotated = left ? (value << k) | (value >> (16 - k)) : (value >> k) | (value << (16 - k));
  return rotated & 0xFFFF;
}

void RotateLeft16(Command& command) {
  // Low16 is applied to the value only. The count goes in with its sign, which Rotate16 needs to
  // tell negative counts apart.
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), true)));
}

void RotateRight16(Command& command) {
  command.WriteNumber(2, static_cast<float>(Rotate16(Low16(command.Integer(0)), command.Integer(1), false)));
}

void And16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) & command.Integer(1)))); }

void Or16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) | command.Integer(1)))); }

// The complement sets the upper 16 bits of a small number, and Low16 removes them again: 0 gives
// 65535 and 65535 gives 0.
void Not16(Command& command) { command.WriteNumber(1, static_cast<float>(Low16(~command.Integer(0)))); }

void Xor16(Command& command) { command.WriteNumber(2, static_cast<float>(Low16(command.Integer(0) ^ command.Integer(1)))); }

void SetBit16(Command& command) {
  // The bit is set in the full 32-bit value and the mask comes afterwards, so bit numbers 16 to 31
  // have no effect on the result, while 33 wraps round and sets bit 1. The unsigned `1u` keeps a
  // shift by 31 well defined.
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) | (1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

void ClearBit16(Command& command) {
  // The inverted mask has every bit set but the chosen one: clearing bit 2 of 5 gives 1. A bit
  // that is already clear, or one numbered 16 to 31, leaves the low 16 bits as they were.
  uint32_t value = static_cast<uint32_t>(command.Integer(0)) & ~(1u << BitCount(command.Integer(1)));
  command.WriteNumber(2, static_cast<float>(value & 0xFFFF));
}

void TestBit16(Command& command) {
  // The value is cut to 16 bits before the test, so bits 16 to 31 read as 0 even for a negative
  // number, whose upper bits are set in 32-bit form.
  bool set = (Low16(command.Integer(0)) >> BitCount(command.Integer(1))) & 1;
  command.WriteNumber(2, set ? 1.0f : 0.0f);
}

void GetCharCode(Command& command) {
  const char* text = command.String(0);
  int32_t index = command.Integer(1);
  // This value stays in place when the string is missing or the index lies outside it, so the
  // result parameter is written in every case.
  float code = -1;
  // The index counts bytes from 0 and must be below the length, so the terminating NUL cannot be
  // read and an empty string has no valid index. The byte is taken as signed: 0x41 gives 65, but
  // 0xE9 gives -23.
  if (text && index >= 0 && static_cast<size_t>(index) < std::char_traits<char>::length(text))
    code = static_cast<int8_t>(text[index]);
  command.WriteNumber(2, code);
}

// The change is made in a copy and written to the fourth parameter. With a missing string or an
// index outside the text, that parameter is not written at all.
void SetCharCode(Command& command) {
  if (!command.String(0)) return;
  std::string text = command.String(0);  // up to its first NUL
  int32_t index = command.Integer(1);
  // Only existing bytes can be replaced. An index equal to the length is refused, so this command
  // cannot lengthen the text.
  if (index < 0 || static_cast<size_t>(index) >= text.size()) return;
  // Only the low byte of the code is used, so 321 (0x141) stores 0x41, the letter A.
  text[index] = static_cast<char>(command.Integer(2) & 0xFF);
  command.WriteString(3, text);
}

void GetSystemLanguage(Command& command) {
  command.WriteNumber(0, static_cast<float>(System(command).SystemScriptLanguage()));
}

// Accepted with its parameters evaluated, and ignored.
void Ignore(Command&) {}

// Message output into a text track: the track the Target resolves to, kept lines.
// The track keeps its movie: a Target on a track of another movie (an external one, or
// one that a movie track plays) sends the messages there, not to the calling movie's
// track of the same ID.
void SetMessageTrack(Command& command) {
  PeloTarget* target = command.GetObject<PeloTarget>(0);
  TrackRef track = target ? target->ResolveTrackTarget() : TrackRef{};
  if (!track) return;
  ObjectContext& context = command.Context();
  context.messageTrackID = track.track->ID();
  context.messageMovie = host::HostRef<host::Movie>(track.movie);
  context.messageLineCount = command.Integer(1);
}

// The four object text operations: sources and destinations are looked up, never made.
void AppendObjectText(Command& command) { AppendObjectTextToObject(command.LookUpObject(0), command.LookUpObject(1)); }
void AppendString(Command& command) {
  // The destination is looked up only when there is a string, and the lookup result is passed on
  // unchecked, as it is in the other three text operations.
  if (const char* text = command.String(0)) AppendTextToObject(text, command.LookUpObject(1));
}
void SetObjectText(Command& command) { SetObjectTextFromObject(command.LookUpObject(0), command.LookUpObject(1)); }
void SetString(Command& command) {
  if (const char* text = command.String(0)) SetObjectTextFromString(text, command.LookUpObject(1));
}

// Fetches or makes the two objects, and does nothing else.
void NoOperation(Command& command) {
  // Both results are dropped on purpose: the calls matter for the objects they may create. The
  // third parameter in the command's signature is not read.
  command.GetObject<PeloTarget>(0);
  command.GetObjectOfType(1, kURLClass.typeCode);
}

// Runs the sprite's actions for the target's event now.
void TriggerEvent(Command& command) {
  // The target is looked up without being created, and `As` gives null for an object of another
  // class, so either case ends at the check below.
  auto* target = As<PeloTarget>(command.LookUpObject(0));
  host::Track* track = target ? target->ResolveTrack() : nullptr;
  host::Media* media = track ? track->GetMedia() : nullptr;
  // The controller belongs to the command's own target, while the track comes from the object in
  // the parameter. Without a controller there is nothing to run the actions, so the sprite and
  // event are not even resolved.
  if (!media || !command.target.controller) return;
  const int32_t sprite = target->ResolveSpriteTarget();
  // Null for media that is not a sprite track's. The conditional below then skips the event lookup
  // and yields no actions.
  host::SpriteMedia* sprites = media->AsSprite();
  std::optional<host::EventActions> actions =
      sprites ? sprites->ActionsForEvent(sprite, target->ResolveEventID()) : std::nullopt;
  // The same sprite number is used to find the actions and to run them, so they run for the sprite
  // they were found on.
  if (actions) command.target.controller->ExecuteEventActions(*actions, track, sprite);
}

// Geometry between objects and the movie's tracks and sprites. The lists and texts of
// FindCollisions are made when absent; the objects of the others are only looked up.
void FindCollisions(Command& command) {
  // C++ leaves the order in which these six arguments are evaluated open, so nothing may depend on
  // which object is made first. An object of the wrong class arrives as null.
  FindOverlappingObjects(command.GetObject<PeloList>(0), command.GetObject<PeloList>(1),
                         command.GetObject<PeloText>(2), command.GetObject<PeloText>(3),
                         command.GetObject<PeloList>(4), command.GetObject<PeloList>(5));
}
void ConcatMatrix(Command& command) { ConcatObjectMatrix(command.LookUpObject(0), command.LookUpObject(1)); }
void CopyGraphicsMode(Command& command) {
  // Both objects are looked up before the mode is read. When the source yields no mode, the
  // destination keeps the one it has.
  PeloObject* source = command.LookUpObject(0);
  PeloObject* destination = command.LookUpObject(1);
  if (std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(source))
    SetObjectGraphicsMode(destination, *mode);
}
void CopyMatrix(Command& command) { CopyObjectMatrix(command.LookUpObject(0), command.LookUpObject(1)); }
// Whether the objects are apart: 0 when either is missing.
void AreDisjoint(Command& command) {
  command.WriteNumber(2, ObjectsDisjoint(command.LookUpObject(0), command.LookUpObject(1)) ? 1.0f : 0.0f);
}

// A new track of the media type, its size and place given by the Rectangle; 0 when
// there is no Rectangle or the movie cannot make the track.
void NewTrack(Command& command) {
  // `track` stays null when the rectangle or the movie is missing, so those cases and a failed
  // creation all end in the single write of 0 below.
  PeloRectangle* rectangle = command.GetObject<PeloRectangle>(1);
  host::Track* track = nullptr;
  if (rectangle && command.Movie()) {
    const platform::Rect& bounds = rectangle->Bounds();
    platform::MatrixRecord matrix;
    // The record is not initialised by its declaration here, and translating adds to what the
    // matrix holds, so the identity has to be set first.
    platform::SetIdentityMatrix(matrix);
    // The position goes into the matrix and the size into the track's dimensions, all in fixed
    // point. A rectangle with left 10, top 20, right 110 and bottom 70 makes a track 100 wide and
    // 50 high, moved by 10 and 20.
    platform::TranslateMatrix(matrix, platform::WholeToFixed(bounds.left), platform::WholeToFixed(bounds.top));
    track = command.Movie()->NewTrack(command.Unsigned(0), platform::WholeToFixed(bounds.right - bounds.left),
                                      platform::WholeToFixed(bounds.bottom - bounds.top), matrix);
  }
  command.WriteNumber(2, track ? static_cast<float>(track->ID()) : 0.0f);
}

void GetMD5(Command& command) {
  const char* text = command.String(0);
  // A missing string is hashed as zero bytes, so a digest is written in this case too. Since the
  // text arrives as a C string, the hash covers the bytes before its first NUL and not the NUL
  // itself.
  std::string_view bytes = text ? text : "";
  MD5_CTX context;
  // MD5 needs these calls in this order: the context is set up, fed the bytes, and then closed by
  // MD5Final, which writes the 16 bytes of the digest.
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    // The high half of each byte comes first, so 0x3A becomes "3a". The 16 bytes make 32
    // lower-case digits, leading zeros included.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  command.WriteString(1, hex);
}

// Cookies. An instance without a cookie store (its host has no preferences folder)
// saves, loads and stores nothing, and reads every cookie as 0.
CookieStore* Cookies(Command& command) { return command.Context().cookieStore; }

void SaveCookies(Command& command) {
  if (CookieStore* cookies = Cookies(command)) cookies->Save();
}

void LoadCookies(Command& command) {
  if (CookieStore* cookies = Cookies(command)) cookies->Reload();
}

// The value is kept as the decimal text of the signed 32-bit number.
void SetCookie(Command& command) {
  CookieStore* cookies = Cookies(command);
  // Both strings must be present, because together they identify the cookie; the number has no
  // such check.
  if (!cookies || !command.String(0) || !command.String(1)) return;
  // The new value goes to the store only. Writing the store out is left to SaveCookies, which is a
  // command of its own.
  cookies->StoreCookie(command.String(0), command.String(1), std::to_string(command.Integer(2)));
}

// The cookie's leading decimal number, read as "%d" reads it but saturating; 0 when
// there is none.
void GetCookie(Command& command) {
  CookieStore* cookies = Cookies(command);
  std::optional<std::string> text = cookies ? cookies->ReadCookie(command.String(0), command.String(1)) : std::nullopt;
  // A cookie that does not exist and one whose text has no leading number both end as 0, so a
  // script cannot tell them from a stored 0.
  const int32_t value = text ? ReadInt32(*text).value_or(0) : 0;
  // The text in the store keeps all digits, but a float is exact only up to 16777216 in size;
  // 16777217 reads back as 16777216.
  command.WriteNumber(2, static_cast<float>(value));
}

// The track a Target parameter resolves to; nothing for another class or no track.
TrackRef CookieTrack(Command& command, int k) {
  // GetObject can create the object when it is absent, so callers test for a cookie store before
  // they come here.
  PeloTarget* target = command.GetObject<PeloTarget>(k);
  return target ? target->ResolveTrackTarget() : TrackRef{};
}

void SaveCookiesToTrack(Command& command) {
  CookieStore* cookies = Cookies(command);
  // Checked before the target is fetched, so without a store the command has no side effect on its
  // parameters' objects.
  if (!cookies) return;
  // The declaration doubles as the test: a TrackRef converts to false when no track was resolved,
  // and nothing is written then.
  if (TrackRef track = CookieTrack(command, 0))
    WriteCookiesToTrack(*cookies, command.String(1), track, command.Integer(2), command.Integer(3));
}

void LoadCookiesFromTrack(Command& command) {
  CookieStore* cookies = Cookies(command);
  if (!cookies) return;
  // The same guard as for saving: the store is touched only once a track has been resolved.
  if (TrackRef track = CookieTrack(command, 0))
    ReadCookiesFromTrack(*cookies, command.String(1), track, command.Integer(2));
}

// Every global command in code order; a null handler belongs to a subsystem that is not
// built yet ('W00H' is no command at all).
const GlobalCommand kGlobalCommands[] = {
    {FourCC("W001"), "Beep", "", &Beep},
    {FourCC("W002"), "SaveCookies", "", &SaveCookies},
    {FourCC("W003"), "LoadCookies", "", &LoadCookies},
    {FourCC("W004"), "SetCookie", "ssn", &SetCookie},
    {FourCC("W005"), "GetCookie", "ssn", &GetCookie},
    {FourCC("W006"), "SetMessageLevel", "n", &SetMessageLevel},
    {FourCC("W007"), "SetMessageTrack", "nn", &SetMessageTrack},
    {FourCC("W008"), "PrintTrack", "nnnnn", nullptr},
    {FourCC("W009"), "StartEvent", "nn", nullptr},
    {FourCC("W00:"), "StopEvent", "n", nullptr},
    {FourCC("W00;"), "GetRunningEvent", "nn", nullptr},
    {FourCC("W00<"), "GetRunningEvents", "n", nullptr},
    {FourCC("W00="), "NewTrack", "nnn", &NewTrack},
    {FourCC("W00>"), "ReplaceSample", "nnnnn", &editing_command::ReplaceSample},
    {FourCC("W00?"), "InsertSample", "nnnnn", &editing_command::InsertSample},
    {FourCC("W00@"), "StretchTrackEnd", "nn", &editing_command::StretchTrackEnd},
    {FourCC("W00A"), "DeleteSegment", "nnn", &editing_command::DeleteSegment},
    {FourCC("W00B"), "GetProcessorSpeed", "n", &GetProcessorSpeed},
    {FourCC("W00C"), "GetVideoFrameRate", "nn", &editing_command::GetVideoFrameRate},
    {FourCC("W00D"), "ReturnZero", "n", &ReturnZero},
    {FourCC("W00E"), "GetFreeDiskSpace", "n", &GetFreeDiskSpace},
    {FourCC("W00F"), "StepTweens", "", nullptr},
    {FourCC("W00G"), "GetHostName", "n", &GetHostName},
    {FourCC("W00I"), "GetVersion", "n", &GetVersion},
    {FourCC("W00J"), "AppendObjectText", "nn", &AppendObjectText},
    {FourCC("W00K"), "AppendString", "sn", &AppendString},
    {FourCC("W00L"), "FindCollisions", "nnnnnn", &FindCollisions},
    {FourCC("W00M"), "PrintMovie", "nnnn", nullptr},
    {FourCC("W00N"), "SetObjectText", "nn", &SetObjectText},
    {FourCC("W00O"), "SetString", "sn", &SetString},
    {FourCC("W00P"), "TriggerEvent", "n", &TriggerEvent},
    {FourCC("W00Q"), "ConcatMatrix", "nn", &ConcatMatrix},
    {FourCC("W00R"), "CopyGraphicsMode", "nn", &CopyGraphicsMode},
    {FourCC("W00S"), "CopyMatrix", "nn", &CopyMatrix},
    {FourCC("W00T"), "AreDisjoint", "nnn", &AreDisjoint},
    {FourCC("W00U"), "DebugMessage", "s", &DebugMessage},
    {FourCC("W00V"), "SaveCookiesToTrack", "nsnn", &SaveCookiesToTrack},
    {FourCC("W00W"), "LoadCookiesFromTrack", "nsn", &LoadCookiesFromTrack},
    {FourCC("W00X"), "NoOperation", "nnn", &NoOperation},
    {FourCC("W00Y"), "SetImagingProperty", "nnnn", &vr_command::SetImagingProperty},
    {FourCC("W00Z"), "GetImagingProperty", "nnnn", &vr_command::GetImagingProperty},
    {FourCC("W00["), "TriggerHotSpot", "nn", &vr_command::TriggerHotSpot},
    {FourCC("W00\\"), "PointToAngles", "nnnnn", &vr_command::PointToAngles},
    {FourCC("W00]"), "CoordToAngles", "nnnnn", &vr_command::CoordToAngles},
    {FourCC("W00^"), "AnglesToCoord", "nffnn", &vr_command::AnglesToCoord},
    {FourCC("W00_"), "GetVisibleHotSpots", "nn", &vr_command::GetVisibleHotSpots},
    {FourCC("W00`"), "SetConstraints", "nnff", &vr_command::SetConstraints},
    {FourCC("W00a"), "GetHotSpotRegion", "nnn", &vr_command::GetHotSpotRegion},
    {FourCC("W00b"), "SetBackBufferPicture", "nnnnnn", &back_buffer_command::SetBackBufferPicture},
    {FourCC("W00c"), "SetBackBufferTrack", "nnnnnn", &back_buffer_command::SetBackBufferTrack},
    {FourCC("W00d"), "RemoveBackBufferImage", "nn", &back_buffer_command::RemoveBackBufferImage},
    {FourCC("W00e"), "ShiftLeft16", "nnn", &ShiftLeft16},
    {FourCC("W00f"), "ShiftRight16", "nnn", &ShiftRight16},
    {FourCC("W00g"), "RotateLeft16", "nnn", &RotateLeft16},
    {FourCC("W00h"), "RotateRight16", "nnn", &RotateRight16},
    {FourCC("W00i"), "And16", "nnn", &And16},
    {FourCC("W00j"), "Or16", "nnn", &Or16},
    {FourCC("W00k"), "Not16", "nn", &Not16},
    {FourCC("W00l"), "Xor16", "nnn", &Xor16},
    {FourCC("W00m"), "SetBit16", "nnn", &SetBit16},
    {FourCC("W00n"), "ClearBit16", "nnn", &ClearBit16},
    {FourCC("W00o"), "TestBit16", "nnn", &TestBit16},
    {FourCC("W00p"), "GetHotSpotName", "nnn", &vr_command::GetHotSpotName},
    {FourCC("W00q"), "GetHotSpotComment", "nnn", &vr_command::GetHotSpotComment},
    {FourCC("W00r"), "GetNodeName", "nnn", &vr_command::GetNodeName},
    {FourCC("W00s"), "GetNodeComment", "nnn", &vr_command::GetNodeComment},
    {FourCC("W00t"), "GetHotSpotCount", "nnn", &vr_command::GetHotSpotCount},
    {FourCC("W00u"), "GetNodeCount", "nn", &vr_command::GetNodeCount},
    {FourCC("W00v"), "GetHotSpotID", "nnn", &vr_command::GetHotSpotID},
    {FourCC("W00w"), "GetNodeID", "nnn", &vr_command::GetNodeID},
    {FourCC("W00x"), "EnableHotSpot", "nnnn", &vr_command::EnableHotSpot},
    {FourCC("W00y"), "GetCharCode", "snn", &GetCharCode},
    {FourCC("W00z"), "SetCharCode", "snnn", &SetCharCode},
    {FourCC("W00{"), "GetSystemLanguage", "n", &GetSystemLanguage},
    {FourCC("W00|"), "SetMouseClickHysteresis", "nn", &vr_command::SetMouseClickHysteresis},
    {FourCC("W00}"), "GetMouseClickHysteresis", "nn", &vr_command::GetMouseClickHysteresis},
    {FourCC("W00~"), "SetMouseClickTimeout", "nn", &vr_command::SetMouseClickTimeout},
    {FourCC("W00\x7f"), "GetMouseClickTimeout", "nn", &vr_command::GetMouseClickTimeout},
    {FourCC("W00\x80"), "SetPanTiltSpeed", "nn", &vr_command::SetPanTiltSpeed},
    {FourCC("W00\x81"), "GetPanTiltSpeed", "nn", &vr_command::GetPanTiltSpeed},
    {FourCC("W00\x82"), "SetZoomSpeed", "nn", &vr_command::SetZoomSpeed},
    {FourCC("W00\x83"), "GetZoomSpeed", "nn", &vr_command::GetZoomSpeed},
    {FourCC("W00\x84"), "SetTranslateOnMouseDown", "nn", &vr_command::SetTranslateOnMouseDown},
    {FourCC("W00\x85"), "GetTranslateOnMouseDown", "nn", &vr_command::GetTranslateOnMouseDown},
    {FourCC("W00\x86"), "SetMouseMotionScale", "nf", &vr_command::SetMouseMotionScale},
    {FourCC("W00\x87"), "GetMouseMotionScale", "nn", &vr_command::GetMouseMotionScale},
    {FourCC("W00\x88"), "SetNudgeMode", "nn", &vr_command::SetNudgeMode},
    {FourCC("W00\x89"), "GetNudgeMode", "nn", &vr_command::GetNudgeMode},
    {FourCC("W00\x8a"), "SetTransitionProperty", "nnn", &vr_command::SetTransitionProperty},
    {FourCC("W00\x8b"), "SwingTo", "nnnfff", &vr_command::SwingTo},
    {FourCC("W00\x8c"), "Ignore", "sn", &Ignore},
    {FourCC("W00\x8d"), "Ignore", "s", &Ignore},
    {FourCC("W00\x8e"), "GetMD5", "sn", &GetMD5},
    {FourCC("W00\x8f"), "ReturnZero", "sn", &ReturnZeroAt<1>},
    {FourCC("W00\x90"), "ReturnZero", "snnn", &ReturnZeroAt<3>},
    {FourCC("W00\x91"), "ReturnZero", "sn", &ReturnZeroAt<1>},
    {FourCC("W00\x92"), "GetTrackFrameRate", "nn", &editing_command::GetTrackFrameRate},
};

}  // namespace

// The span refers to a constant table that lives as long as the program, so callers may keep it.
// They must test a handler for null before calling it. Entries are told apart by code, since names
// such as "ReturnZero" and "Ignore" repeat, and a code cannot be turned into an index by
// subtraction: GetHostName (G) is at 22, but GetVersion (I) is at 23. The letters of a signature
// match the parameter numbers a handler uses, as "ssn" does for SetCookie, so both must change
// together.
std::span<const GlobalCommand> GlobalCommands() { return kGlobalCommands; }

}  // namespace pelo
