// Feeds arbitrary bytes to every geometry class as storage text: as they are, inside the
// class's root element, and for a region as the hexadecimal of its Data, so that
// HandleToRgn reads arbitrary bytes. Whatever an object read, its storage text must read
// back to the same text and an equal object. Then what was read is put to work: the
// objects' shapes and matrices, the matrix read applied to each of them, and collisions
// among them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "collections/list.h"
#include "collections/text.h"
#include "component/instance_globals.h"
#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/object_geometry.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "objects/storage_text.h"

namespace {

using namespace pelo;

void Check(bool condition) {
  if (!condition) std::abort();
}

template <class T>
ObjectRef ReadBack(ObjectContext& context, std::string_view input) {
  ObjectRef object(new T(&context));
  object->SetFromString(input);
  const std::string written = object->GetStorageText();
  ObjectRef again(new T(&context));
  again->SetFromString(written);
  Check(again->GetStorageText() == written);
  // A vector whose fields are not numbers equals nothing, not even itself.
  const PeloVector* vector = As<PeloVector>(object.get());
  if (!vector || (!std::isnan(vector->Direction()) && !std::isnan(vector->Magnitude())))
    Check(again->Compare(object.get()) == 0);
  object->GetStorage();
  context.messages.Clear();
  return object;
}

template <class T>
ObjectRef ReadAllWays(ObjectContext& context, std::string_view input, PeloList& read) {
  ObjectRef object = ReadBack<T>(context, input);
  read.Append(object);
  const std::string root = object->GetTypeName();
  read.Append(ReadBack<T>(context, "<" + root + ">" + std::string(input) + "</" + root + ">"));
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ObjectContext context;
  context.messageReportLevel = 4;  // every trace path runs too

  ObjectRef shapes(new PeloList(&context));
  PeloList& read = *As<PeloList>(shapes.get());
  ReadAllWays<PeloPoint>(context, input, read);
  ReadAllWays<PeloRectangle>(context, input, read);
  ReadAllWays<PeloRegion>(context, input, read);
  read.Append(ReadBack<PeloRegion>(context, "<Region><Data>" + EncodeHex(input) + "</Data></Region>"));
  ReadAllWays<PeloVector>(context, input, read);
  ObjectRef matrix = ReadAllWays<PeloMatrix>(context, input, read);
  ReadAllWays<PeloDrawingMode>(context, input, read);

  // The matrix read, with and without a size, onto a copy of everything read.
  const ObjectMatrix applied = GetObjectMatrix(matrix.get());
  for (const Item item : read.Items()) {
    PeloObject* object = item.Object();
    GetObjectLocation(object);
    GetObjectBounds(object);
    GetObjectGraphicsMode(object);
    Check(ObjectsDisjoint(object, object) == platform::EmptyRgn(GetObjectRegion(object)));
    ObjectRef copy = object->Clone();
    SetObjectMatrix(copy.get(), applied.matrix, ObjectSize{37, -5});
    ConcatObjectMatrix(matrix.get(), copy.get());
    CopyObjectMatrix(copy.get(), matrix->Clone().get());
    Check(copy->Compare(copy.get()) == 0 || As<PeloVector>(copy.get()));
    copy->GetStorageText();
  }

  ObjectRef key(new PeloText(&context));
  ObjectRef hitsA(new PeloList(&context));
  ObjectRef hitsB(new PeloList(&context));
  FindOverlappingObjects(&read, &read, As<PeloText>(key.get()), As<PeloText>(key.get()), As<PeloList>(hitsA.get()),
                         As<PeloList>(hitsB.get()));
  const auto pairs = As<PeloList>(hitsA.get())->Items();
  Check(pairs.size() == As<PeloList>(hitsB.get())->Items().size());
  for (size_t i = 0; i < pairs.size(); ++i)
    Check(!ObjectsDisjoint(pairs[i].Object(), As<PeloList>(hitsB.get())->Items()[i].Object()));
  return 0;
}
