// The global commands of geometry between objects. None reports an error of its own; one
// that cannot act changes nothing or writes its fallback value.

#include "geometry/geometry_commands.h"

#include <optional>

#include "collections/list.h"
#include "collections/text.h"
#include "component/command.h"
#include "geometry/object_geometry.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// Geometry between objects and the movie's tracks and sprites. The lists and texts of
// FindCollisions are made when absent; the objects of the others are only looked up.
void FindCollisions(Command& command) {
  FindOverlappingObjects(command.GetObject<PeloList>(0), command.GetObject<PeloList>(1),
                         command.GetObject<PeloText>(2), command.GetObject<PeloText>(3),
                         command.GetObject<PeloList>(4), command.GetObject<PeloList>(5));
}
void ConcatMatrix(Command& command) { ConcatObjectMatrix(command.LookUpObject(0), command.LookUpObject(1)); }
void CopyGraphicsMode(Command& command) {
  PeloObject* source = command.LookUpObject(0);
  PeloObject* destination = command.LookUpObject(1);
  if (std::optional<host::GraphicsMode> mode = GetObjectGraphicsMode(source))
    SetObjectGraphicsMode(destination, *mode);
}
void CopyMatrix(Command& command) { CopyObjectMatrix(command.LookUpObject(0), command.LookUpObject(1)); }
// Whether the objects are apart: 0 when either is missing.
void AreDisjoint(Command& command) {
  command.WriteTruth(2, ObjectsDisjoint(command.LookUpObject(0), command.LookUpObject(1)));
}

const GlobalCommand kRows[] = {
    {FourCC("W00L"), "FindCollisions", "nnnnnn", &FindCollisions},
    {FourCC("W00Q"), "ConcatMatrix", "nn", &ConcatMatrix},
    {FourCC("W00R"), "CopyGraphicsMode", "nn", &CopyGraphicsMode},
    {FourCC("W00S"), "CopyMatrix", "nn", &CopyMatrix},
    {FourCC("W00T"), "AreDisjoint", "nnn", &AreDisjoint},
};

}  // namespace

constexpr GlobalCommandTable kObjectGeometryCommands = kRows;

}  // namespace pelo
