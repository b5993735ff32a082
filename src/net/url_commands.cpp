// The URL class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& URLCommands() {
  static const CommandCategory category{'D', FourCC("Wurl"), nullptr, {
    {FourCC("WD11"), "ns"},  // SetFromAString
    {FourCC("WD12"), "nn"},  // GetStatus
    {FourCC("WD13"), "nnn"},  // Download
    {FourCC("WD15"), "n"},  // Open
    {FourCC("WD16"), "nsnn"},  // ChooseFile
    {FourCC("WD17"), "nn"},  // GetURL
    {FourCC("WD18"), "ns"},  // SetPath
    {FourCC("WD19"), "ns"},  // SetScheme
    {FourCC("WD1:"), "ns"},  // SetFileName
    {FourCC("WD1;"), "ns"},  // SetAuthority
    {FourCC("WD1<"), "ns"},  // SetQuery
    {FourCC("WD1="), "nn"},  // GetFileName
    {FourCC("WD1>"), "nn"},  // GetScheme
    {FourCC("WD1?"), "nn"},  // GetPath
    {FourCC("WD1@"), "nn"},  // GetAuthority
    {FourCC("WD1A"), "nn"},  // GetQuery
    {FourCC("WD1B"), "nn"},  // IsAbsolute
    {FourCC("WD1C"), "nn"},  // IsRelative
    {FourCC("WD1D"), "nn"},  // CancelDownload
    {FourCC("WD1E"), "nnn"},  // SetPathTo
    {FourCC("WD1F"), "nn"},  // IsLocalURL
    {FourCC("WD1G"), "nnnn"},  // GetFileOfIndex
    {FourCC("WD1H"), "nn"},  // FileExists
    {FourCC("WD1I"), "nn"},  // DownloadToMemory
    {FourCC("WD1J"), "nn"},  // GetDownloadedText
  }};
  return category;
}

}  // namespace pelo
