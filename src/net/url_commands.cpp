// The URL class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet; and
// the global command that makes a Target and a URL and does nothing else.

#include "net/url_commands.h"

#include "component/command.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// The last characters run from '1' to 'J' but skip '4', so a code cannot be worked out from an
// entry's position. As in the generic commands, the first 'n' is the object's own ID: "n" for Open
// means no further parameter, and "nsnn" for ChooseFile means a text and two more 'n' parameters.
const ClassCommand<PendingObject> kURLCommands[] = {
    {FourCC("WD11"), "SetFromAString", "ns", nullptr},
    {FourCC("WD12"), "GetStatus", "nn", nullptr},
    {FourCC("WD13"), "Download", "nnn", nullptr},
    {FourCC("WD15"), "Open", "n", nullptr},
    {FourCC("WD16"), "ChooseFile", "nsnn", nullptr},
    {FourCC("WD17"), "GetURL", "nn", nullptr},
    {FourCC("WD18"), "SetPath", "ns", nullptr},
    {FourCC("WD19"), "SetScheme", "ns", nullptr},
    {FourCC("WD1:"), "SetFileName", "ns", nullptr},
    {FourCC("WD1;"), "SetAuthority", "ns", nullptr},
    {FourCC("WD1<"), "SetQuery", "ns", nullptr},
    {FourCC("WD1="), "GetFileName", "nn", nullptr},
    {FourCC("WD1>"), "GetScheme", "nn", nullptr},
    {FourCC("WD1?"), "GetPath", "nn", nullptr},
    {FourCC("WD1@"), "GetAuthority", "nn", nullptr},
    {FourCC("WD1A"), "GetQuery", "nn", nullptr},
    {FourCC("WD1B"), "IsAbsolute", "nn", nullptr},
    {FourCC("WD1C"), "IsRelative", "nn", nullptr},
    {FourCC("WD1D"), "CancelDownload", "nn", nullptr},
    {FourCC("WD1E"), "SetPathTo", "nnn", nullptr},
    {FourCC("WD1F"), "IsLocalURL", "nn", nullptr},
    {FourCC("WD1G"), "GetFileOfIndex", "nnnn", nullptr},
    {FourCC("WD1H"), "FileExists", "nn", nullptr},
    {FourCC("WD1I"), "DownloadToMemory", "nn", nullptr},
    {FourCC("WD1J"), "GetDownloadedText", "nn", nullptr},
};

// Fetches or makes the two objects, and does nothing else.
void NoOperation(Command& command) {
  command.GetObject<PeloTarget>(0);
  command.GetObjectOfType(1, kURLClass.typeCode);
}

const GlobalCommand kGlobalRows[] = {
    {FourCC("W00X"), "NoOperation", "nnn", &NoOperation},
};

}  // namespace

// The letter 'D' must match the second character of the codes above, because the generic commands
// put the class letter in that same place. The type code "Wurl" is a separate key, the kind that
// NewObjectOfType searches by.
constexpr ClassDescription kURLClass = DescribePendingClass(
    {'D', FourCC("Wurl"), 0x1C, "URL", "URL", "URL::", 1}, kURLCommands);

constexpr GlobalCommandTable kURLGlobalCommands = kGlobalRows;

}  // namespace pelo
