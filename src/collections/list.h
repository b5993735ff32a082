#pragma once
// PeloList: an ordered sequence of script objects, read and written by 1-based position.
// Numbers sit among the objects, kept in their slots until one is handed out as an
// object (objects/object_sequence.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "objects/object_sequence.h"
#include "objects/pelo_object.h"

namespace pelo {

class PeloTarget;

class PeloList final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wlst");
  // Names the last item wherever an item is fetched or removed.
  static constexpr int32_t kLastPosition = 0x7FFFFFFF;

  explicit PeloList(ObjectContext* context) : PeloObject(context) {}

  bool HoldsWithin(const PeloObject* object, ObjectSet& seen) const override;

  // Methods, each traced under its own name.
  int32_t GetCount();
  void AddNumberAt(int32_t position, float value);
  void AddPeloObjectAt(int32_t position, PeloObject* object, bool copy);
  float GetNumberAt(int32_t position);
  // The item at the position (none when there is none), traced as GetObjectAt; and the
  // object there, for a caller that keeps it (no reference taken): a number kept in its
  // slot becomes an object.
  Item GetItemAt(int32_t position);
  PeloObject* GetObjectAt(int32_t position);
  int32_t GetIndexOfNumber(float value);
  int32_t GetIndexOfObject(const PeloObject* object);
  void GetIndexesOfNumber(float value, PeloList* result);
  void GetIndexesOfObjects(const PeloObject* object, PeloList* result);
  void DeleteNum(float value);
  void DeleteObject(const PeloObject* object);
  void DeleteObjects(const PeloList* other);
  void DeleteItemsAt(int32_t position, int32_t count);
  void AppendList(PeloList* other, bool copy);
  void ClearList();
  // ClearList for a list about to be filled again at once (FindCollisions' hit lists):
  // the same trace and result, handing over what the list held, for PutBack.
  ObjectSequence TakeItems();
  // The items of `items` become the list's.
  void PutBack(ObjectSequence items);
  // Null stands for a missing string.
  void SetFromString(const char* text, const char* delimiters);
  void SetFromTextTrack(PeloObject* target);
  void SetFromSpritesInTrack(PeloTarget* target);
  void SetFromMovie(PeloTarget* target);
  void SetFromImagesInTrack(PeloTarget* target);
  void SortAscending();
  void SortDescending();

  // Untraced access for the classes that hand their results back as lists. An item's
  // object is null for a number kept in its slot.
  std::span<const Item> Items() const { return items_.View(); }
  void Append(ItemRef item);

 private:
  ObjectSequence items_;  // one reference per slot; the slots are held memory

  // Whether `items` more slots, and `bytes` for what goes into them, fit the instance's
  // memory budget.
  bool Fits(size_t items, uint64_t bytes = 0) const;
  // Brings what the memory budget counts for the slots up to date.
  void Recharge();
  std::optional<size_t> IndexOfItem(int32_t position) const;
  size_t IndexForInsertion(int32_t position) const;
  void AppendNumber(float value);
  // Makes the numbers kept in slots [first, first + count) objects in their slots, as
  // numbers handed out are; false, with nothing changed, past the memory budget.
  bool MakeNumbersObjects(size_t first, size_t count);
  // The items of SetFromSpritesInTrack and SetFromMovie: one clone of the target for each
  // index from 1 to `count`, belonging to this list's movie and aimed by `aim` at what
  // that index names; a clone that `aim` cannot aim is left out.
  void AppendTargetCopies(MethodFrame& frame, const PeloTarget& target, int32_t count,
                          const std::function<bool(PeloTarget& copy, int32_t index)>& aim);
  // The items of the fills from texts: a new text of these bytes at the end. Past the
  // memory budget the list is left empty and the error reported; false then, and the
  // fill stops.
  bool AppendNewText(MethodFrame& frame, std::string_view bytes);
};

}  // namespace pelo
