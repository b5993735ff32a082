#include "component/object_table.h"

#include <algorithm>
#include <cstdio>

#include "component/catalog.h"
#include "component/instance_globals.h"
#include "component/object_factory.h"
#include "objects/pelo_object.h"
#include "platform/heap.h"

namespace pelo {

uint32_t TypeCodeOfID(ObjectID id) {
  const ClassDescription* description = FindClassOfTopByte(static_cast<uint8_t>(id >> 24));
  return description ? description->typeCode : 0;
}

const char* ClassNameOfType(uint32_t typeCode) {
  const ClassDescription* description = FindClass(typeCode);
  return description && description->className ? description->className : "invalid type";
}

namespace {

size_t HashOf(ObjectID id, size_t mask) {
  // Fibonacci hashing spreads IDs that differ only in their low bits, as movies number them.
  return static_cast<size_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

// The context may be gone already (it is destroyed before the table), and what the
// table held is given back with it.
ObjectTable::~ObjectTable() {
  context_ = nullptr;
  ReleaseAll();
}

namespace {

// A new object of the class under a new ID. One past the memory budget is let go again
// with its record: the command finds none.
PeloObject* MakeObjectFor(PeloGlobals& globals, ObjectID id, uint32_t typeCode) {
  ObjectRef created = NewObjectOfType(typeCode, globals.context.get());
  if (!created) return nullptr;
  PeloObject* object = created.get();
  globals.objects.Insert(id, std::move(created));
  if (globals.context->WithinBudget()) return object;
  globals.objects.Take(id);
  return nullptr;
}

}  // namespace

size_t ObjectTable::SlotOf(ObjectID id) const {
  const size_t mask = slots_.size() - 1;
  size_t slot = HashOf(id, mask);
  while (slots_[slot].object && slots_[slot].id != id) slot = (slot + 1) & mask;
  return slot;
}

PeloObject* ObjectTable::Find(ObjectID id) const {
  if (slots_.empty()) return nullptr;
  return slots_[SlotOf(id)].object;
}

void ObjectTable::Grow() {
  std::vector<VariableStore> former = std::move(slots_);
  slots_.assign(former.empty() ? 16 : 2 * former.size(), VariableStore{0, nullptr});
  for (const VariableStore& record : former)
    if (record.object) slots_[SlotOf(record.id)] = record;
  Recharge();
}

void ObjectTable::ChargeTo(ObjectContext* context) {
  if (context_) context_->Release(charged_);
  context_ = context;
  charged_ = 0;
  Recharge();
}

void ObjectTable::Recharge() {
  const uint64_t bytes = platform::HeapBlockBytes(slots_.capacity() * sizeof(VariableStore));
  if (!context_ || bytes == charged_) return;
  if (bytes > charged_)
    context_->Charge(bytes - charged_);
  else
    context_->Release(charged_ - bytes);
  charged_ = bytes;
}

void ObjectTable::Insert(ObjectID id, ObjectRef object) {
  if (!object) return;
  // At most half full, so that probes stay short.
  if (2 * (count_ + 1) > slots_.size()) Grow();
  slots_[SlotOf(id)] = {id, object.Surrender()};
  ++count_;
}

ObjectRef ObjectTable::Take(ObjectID id) {
  if (slots_.empty()) return nullptr;
  const size_t mask = slots_.size() - 1;
  size_t hole = SlotOf(id);
  if (!slots_[hole].object) return nullptr;
  ObjectRef object = ObjectRef::Adopt(slots_[hole].object);
  slots_[hole].object = nullptr;
  --count_;
  // Moves later records of the same run back over the hole, so that no lookup stops short.
  for (size_t next = (hole + 1) & mask; slots_[next].object; next = (next + 1) & mask) {
    size_t home = HashOf(slots_[next].id, mask);
    bool reachable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
    if (!reachable) continue;
    slots_[hole] = slots_[next];
    slots_[next].object = nullptr;
    hole = next;
  }
  return object;
}

void ObjectTable::ReleaseAll() {
  // Release in ascending order; an object's destruction may not touch the table, so
  // the records are taken out first.
  std::vector<VariableStore> records;
  records.reserve(count_);
  for (const VariableStore& record : slots_)
    if (record.object) records.push_back(record);
  std::vector<VariableStore>().swap(slots_);
  count_ = 0;
  Recharge();
  std::sort(records.begin(), records.end(),
            [](const VariableStore& a, const VariableStore& b) { return a.id < b.id; });
  for (const VariableStore& record : records) ObjectRef::Adopt(record.object);
}

void ReportTypeMismatch(ObjectContext& context, uint32_t expectedType, uint32_t actualType) {
  const bool shown = context.messageReportLevel > 0;
  if (!shown && !context.WithholdsWhileOff(message_level::kError)) return;
  char message[160];
  std::snprintf(message, sizeof message, "Type mismatch error. Expecting (%s) but got (%s).",
                ClassNameOfType(expectedType), ClassNameOfType(actualType));
  if (shown)
    context.messages.Append(message);
  else
    context.withheldMessage(message);
}

PeloObject* GetClassObject(PeloGlobals& globals, ObjectID id, host::Movie* movie, uint32_t typeCode) {
  PeloObject* object = globals.objects.Find(id);
  if (object) {
    if (TypeCodeOfID(id) != object->GetTypeCode())
      ReportTypeMismatch(*globals.context, TypeCodeOfID(id), object->GetTypeCode());
  } else {
    object = MakeObjectFor(globals, id, typeCode);
    if (!object) return nullptr;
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
    object = expectedType ? MakeObjectFor(globals, id, expectedType) : nullptr;
    if (!object) return nullptr;
  }
  object->SetMovie(movie);
  return object;
}

bool StoreObject(PeloGlobals& globals, ObjectID id, PeloObject* object, bool clone) {
  // A clone that would pass the work budget is not made, and the ID keeps what it held.
  ObjectRef stored;
  if (object && object->GetTypeCode() == TypeCodeOfID(id)) {
    stored = clone ? BoundedClone(*object) : ObjectRef(object);
    if (!stored) return false;
  }
  // Keep the former object alive until the end: it may be the one being stored.
  ObjectRef former = globals.objects.Take(id);
  if (stored) {
    globals.objects.Insert(id, std::move(stored));
  } else if (object) {
    ReportTypeMismatch(*globals.context, TypeCodeOfID(id), object->GetTypeCode());
  }
  return true;
}

}  // namespace pelo
