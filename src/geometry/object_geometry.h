#pragma once
// Where script objects and the movie's tracks and sprites are: for any point, rectangle,
// region, vector, matrix or drawing mode, and for a Target naming a track or a sprite,
// its location, bounds, region, matrix and size, and graphics mode; and the operations
// that put a matrix or a graphics mode back. Everything takes an object that may be
// missing; a missing object, one of a class without that property and a Target that does
// not resolve all find nothing and report nothing of their own (resolving a Target may).
//
// A track covers its dimensions, rounded to whole units, through its own matrix (its
// bounds) and then through its movie's (its movie bounds), each time as the bounding box
// of the transformed rectangle. A sprite covers its image, moved so that the image's
// registration point lies at the origin, through the sprite's matrix.

#include <cstdint>
#include <optional>

#include "pelo/host/movie.h"
#include "pelo/platform/matrix.h"
#include "pelo/platform/quickdraw.h"
#include "pelo/platform/region.h"

namespace pelo {

class PeloList;
class PeloObject;
class PeloText;

struct ObjectLocation {
  int32_t left = 0;
  int32_t top = 0;
};

struct ObjectSize {
  int32_t width = 0;
  int32_t height = 0;
};

struct ObjectMatrix {
  bool found = false;
  platform::MatrixRecord matrix;  // the identity when nothing is found
  std::optional<ObjectSize> size;  // for objects that have one
};

std::optional<ObjectLocation> GetObjectLocation(PeloObject* object);
std::optional<platform::Rect> GetObjectBounds(PeloObject* object);
// The empty region when nothing is found.
platform::Region GetObjectRegion(PeloObject* object);
// False when either object is missing; otherwise whether their regions share no pixel.
bool ObjectsDisjoint(PeloObject* a, PeloObject* b);

// Empties both hit lists, then appends to them every overlapping pair of an element of
// listA and one of listB, at equal positions, in the order of listA and then of listB.
// An element that is a dictionary stands for its object under the key's text. When the
// pairs would not fit the memory budget the hit lists stay empty and hitsA reports it.
// An element that the hit list holding it would then hold itself through is left out.
void FindOverlappingObjects(PeloList* listA, PeloList* listB, PeloText* keyA, PeloText* keyB, PeloList* hitsA,
                            PeloList* hitsB);

ObjectMatrix GetObjectMatrix(PeloObject* object);
// With a size, the matrix is first scaled about its own translation so that the object's
// current size maps onto that size; an object of size 0 scales as far as 16.16 goes.
void SetObjectMatrix(PeloObject* object, const platform::MatrixRecord& matrix, std::optional<ObjectSize> size);
void CopyObjectMatrix(PeloObject* source, PeloObject* destination);
void ConcatObjectMatrix(PeloObject* source, PeloObject* destination);

std::optional<host::GraphicsMode> GetObjectGraphicsMode(PeloObject* object);
void SetObjectGraphicsMode(PeloObject* object, const host::GraphicsMode& mode);

// The track's usage flags, with 0x80 added when its first 'Prnt' user data starts with a
// byte other than 0.
uint32_t IsTrackPrintable(const host::Track& track);

}  // namespace pelo
