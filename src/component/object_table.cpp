#include "component/object_table.h"

#include <algorithm>
#include <cstdio>

#include "component/globals.h"
#include "component/catalog.h"
#include "objects/object_factory.h"
#include "objects/pelo_object.h"

namespace pelo {

uint32_t TypeCodeOfID(ObjectID id) {
  const ClassDescription* description = FindClassOfTopByte(static_cast<uint8_t>(id >> 24));
  return description ? description->typeCode : 0;
}

const char* ClassNameOfType(uint32_t typeCode) {
  const ClassDescription* description = FindClass(typeCode);
  return description && description->className ? description->className : "invalid type";
}

std::vector<ObjectTable::VariableStore>::const_iterator ObjectTable::LowerBound(ObjectID id) const {
  return std::lower_bound(records_.begin(), records_.end(), id,
                          [](const VariableStore& record, ObjectID key) { return record.id < key; });
}

PeloObject* ObjectTable::Find(ObjectID id) const {
  auto it = LowerBound(id);
  return it != records_.end() && it->id == id ? it->object.get() : nullptr;
}

void ObjectTable::Insert(ObjectID id, ObjectRef object) {
  auto it = LowerBound(id);
  records_.insert(records_.begin() + (it - records_.begin()), VariableStore{id, std::move(object)});
}

ObjectRef ObjectTable::Take(ObjectID id) {
  auto it = LowerBound(id);
  if (it == records_.end() || it->id != id) return nullptr;
  auto position = records_.begin() + (it - records_.begin());
  ObjectRef object = std::move(position->object);
  records_.erase(position);
  return object;
}

void ObjectTable::ReleaseAll() {
  // Release in ascending order; an object's destruction may not touch the table, so
  // the records are taken out first.
  std::vector<VariableStore> records = std::move(records_);
  records_.clear();
  for (auto& record : records) record.object = nullptr;
}

void ReportTypeMismatch(ObjectContext& context, uint32_t expectedType, uint32_t actualType) {
  if (context.messageReportLevel <= 0) return;
  char message[160];
  std::snprintf(message, sizeof message, "Type mismatch error. Expecting (%s) but got (%s).",
                ClassNameOfType(expectedType), ClassNameOfType(actualType));
  context.messages.Append(message);
}

PeloObject* GetClassObject(PeloGlobals& globals, ObjectID id, host::Movie* movie, uint32_t typeCode) {
  PeloObject* object = globals.objects.Find(id);
  if (object) {
    if (TypeCodeOfID(id) != object->GetTypeCode())
      ReportTypeMismatch(*globals.context, TypeCodeOfID(id), object->GetTypeCode());
  } else {
    ObjectRef created = NewObjectOfType(typeCode, globals.context.get());
    if (!created) return nullptr;
    object = created.get();
    globals.objects.Insert(id, std::move(created));
  }
  object->SetMovie(movie);
  return object->GetTypeCode() == typeCode ? object : nullptr;
}

PeloObject* GetObjectOfType(PeloGlobals& globals, ObjectID id, host::Movie* movie, uint32_t expectedType) {
  PeloObject* object = globals.objects.Find(id);
  if (object) {
    if (expectedType != 0 && expectedType != TypeCodeOfID(id))
      ReportTypeMismatch(*globals.context, expectedType, TypeCodeOfID(id));
  } else {
    ObjectRef created = expectedType ? NewObjectOfType(expectedType, globals.context.get()) : nullptr;
    if (!created) return nullptr;
    object = created.get();
    globals.objects.Insert(id, std::move(created));
  }
  object->SetMovie(movie);
  return object;
}

void StoreObject(PeloGlobals& globals, ObjectID id, PeloObject* object, bool clone) {
  // Keep the former object alive until the end: it may be the one being stored.
  ObjectRef former = globals.objects.Take(id);
  if (object) {
    if (object->GetTypeCode() == TypeCodeOfID(id))
      globals.objects.Insert(id, clone ? object->Clone() : ObjectRef(object));
    else
      ReportTypeMismatch(*globals.context, TypeCodeOfID(id), object->GetTypeCode());
  }
}

}  // namespace pelo
