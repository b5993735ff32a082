// The Matrix class as the component knows it before the class is built: its identity
// and its commands, whose parameters are evaluated and which reach no handler yet.

#include "geometry/matrix_commands.h"

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

const ClassCommand<PendingObject> kMatrixCommands[] = {
    {FourCC("WB11"), "Set", "nxxxxxxxxx", nullptr},
    {FourCC("WB12"), "SetFromObjects", "nnn", nullptr},
    {FourCC("WB13"), "Offset", "nnn", nullptr},
    {FourCC("WB14"), "Concat", "nn", nullptr},
    {FourCC("WB15"), "GetType", "nn", nullptr},
    {FourCC("WB16"), "SetIdentity", "n", nullptr},
    {FourCC("WB17"), "Skew", "nffnn", nullptr},
    {FourCC("WB18"), "Rotate", "nfnn", nullptr},
    {FourCC("WB19"), "Scale", "nffnn", nullptr},
    {FourCC("WB1:"), "Inverse", "n", nullptr},
    {FourCC("WB1;"), "GetElement", "nnn", nullptr},
    {FourCC("WB1<"), "GetTranslation", "nnn", nullptr},
    {FourCC("WB1="), "SetElement", "nnf", nullptr},
};

}  // namespace

constexpr ClassDescription kMatrixClass = DescribePendingClass(
    {'B', FourCC("Wmtx"), 0x1A, "Matrix", "Matrix", "MATRIX::", 1}, kMatrixCommands);

}  // namespace pelo
