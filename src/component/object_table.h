#pragma once
// The instance's table of script objects by ObjectID, and the get-or-create, lookup and
// store operations that commands reach objects through.

#include <cstdint>
#include <vector>

#include "pelo/host/movie.h"
#include "objects/object_ref.h"

namespace pelo {

struct PeloGlobals;
struct ObjectContext;
class PeloObject;

using ObjectID = uint32_t;

// Values above 0x0FFFFFFF are ObjectIDs; the rest are sprite variable IDs.
constexpr bool IsObjectID(uint32_t value) { return value > 0x0FFFFFFF; }
// The type code an ObjectID's top byte names, or 0.
uint32_t TypeCodeOfID(ObjectID id);
// The class name a type code has in messages ("invalid type" for none).
const char* ClassNameOfType(uint32_t typeCode);

// Records (ObjectID, object), one per ID, each holding one reference. Lookup, insertion
// and removal take constant time whatever the order of the IDs (an open-addressing hash
// table); only closing needs the ascending order, and sorts once for it.
class ObjectTable {
 public:
  ObjectTable() = default;
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable();

  PeloObject* Find(ObjectID id) const;
  void Insert(ObjectID id, ObjectRef object);  // the ID must not be in the table
  ObjectRef Take(ObjectID id);                 // removes the record, handing over its reference
  void ReleaseAll();                           // in ascending ObjectID order
  size_t Size() const { return count_; }
  // The records count against this context's memory budget from now on.
  void ChargeTo(ObjectContext* context);

 private:
  struct VariableStore {
    ObjectID id;
    PeloObject* object;  // counted; null marks a free slot
  };
  std::vector<VariableStore> slots_;  // a power of two long, or empty
  size_t count_ = 0;
  ObjectContext* context_ = nullptr;
  uint64_t charged_ = 0;

  size_t SlotOf(ObjectID id) const;  // where the ID is, or the free slot where it would go
  void Grow();
  void Recharge();
};

// Returns the object stored under the ID when it is of the expected class, creating one of
// the expected class when the ID is new; reports a type mismatch when the ID's class and
// the stored object's class differ.
PeloObject* GetClassObject(PeloGlobals& globals, ObjectID id, host::Movie* movie, uint32_t typeCode);

template <class T>
T* GetObject(PeloGlobals& globals, ObjectID id, host::Movie* movie) {
  return static_cast<T*>(GetClassObject(globals, id, movie, T::kTypeCode));
}

// Any object stored under the ID; with an expected type (not 0) a new ID creates an object
// of that class and a stored object under an ID of another class reports a mismatch.
PeloObject* GetObjectOfType(PeloGlobals& globals, ObjectID id, host::Movie* movie, uint32_t expectedType);

// Assigns an object (or a clone of it) to an ID, releasing what the ID held. False, with
// nothing changed, when the clone would pass the work budget.
bool StoreObject(PeloGlobals& globals, ObjectID id, PeloObject* object, bool clone);

void ReportTypeMismatch(ObjectContext& context, uint32_t expectedType, uint32_t actualType);

}  // namespace pelo
