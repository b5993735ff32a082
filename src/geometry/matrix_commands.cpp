// The Matrix class's command codes and their parameter signatures. The class itself
// is not built yet: the dispatcher knows these codes, and their category handler
// arrives with the class.

#include "component/command_table.h"
#include "platform/fourcc.h"

namespace pelo {

using platform::FourCC;

const CommandCategory& MatrixCommands() {
  static const CommandCategory category{'B', FourCC("Wmtx"), nullptr, {
    {FourCC("WB11"), "nxxxxxxxxx"},  // Set
    {FourCC("WB12"), "nnn"},  // SetFromObjects
    {FourCC("WB13"), "nnn"},  // Offset
    {FourCC("WB14"), "nn"},  // Concat
    {FourCC("WB15"), "nn"},  // GetType
    {FourCC("WB16"), "n"},  // SetIdentity
    {FourCC("WB17"), "nffnn"},  // Skew
    {FourCC("WB18"), "nfnn"},  // Rotate
    {FourCC("WB19"), "nffnn"},  // Scale
    {FourCC("WB1:"), "n"},  // Inverse
    {FourCC("WB1;"), "nnn"},  // GetElement
    {FourCC("WB1<"), "nnn"},  // GetTranslation
    {FourCC("WB1="), "nnf"},  // SetElement
  }};
  return category;
}

}  // namespace pelo
