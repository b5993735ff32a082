#include "collections/list.h"

#include <algorithm>
#include <array>

#include "collections/equal_items.h"
#include "collections/text.h"
#include "component/command.h"
#include "component/object_factory.h"
#include "host/movie.h"
#include "objects/number.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;

// The errors lists report of their own.
constexpr std::string_view kInvalidListIndex = "Invalid list index";
constexpr std::string_view kNotANumber = "Not a number";
constexpr std::string_view kItemNotFound = "Item not found";
constexpr std::string_view kInvalidPositionOrCount = "Invalid position or count";
constexpr std::string_view kInvalidString = "Invalid string";

// Parameter 1 as an item reference: a number goes in as a new PeloNumber, an object as
// itself or as a clone.
void AddItemAt(Command& command, PeloList& list, int32_t position, bool copy) {
  ItemReference item = ReadItemReference(command, 1);
  if (item.isNumber)
    list.AddNumberAt(position, item.number);
  else
    list.AddPeloObjectAt(position, item.object, copy);
}

// The item at a position into result reference k: a variable gets its number, an
// ObjectID the item itself or a clone.
void GetItemInto(Command& command, PeloList& list, int32_t position, int k, bool clone) {
  if (IsResultVariable(command, k))
    command.WriteNumber(k, list.GetNumberAt(position));
  else if (!command.StoreResult(k, list.GetObjectAt(position), clone))
    list.ReportError("GetObjectAt", kNotEnoughMemory);
}

// The commands that come in two forms: the Copy form puts in or hands out a clone of the
// object, the Shared form the object itself.
template <bool kCopy>
void AppendItem(Command& command, PeloList& list) {
  AddItemAt(command, list, PeloList::kLastPosition, kCopy);
}
template <bool kCopy>
void InsertItem(Command& command, PeloList& list) {
  AddItemAt(command, list, command.Integer(2), kCopy);
}
template <bool kCopy>
void AppendList(Command& command, PeloList& list) {
  list.AppendList(command.GetObject<PeloList>(1), kCopy);
}
template <bool kCopy>
void GetItem(Command& command, PeloList& list) {
  GetItemInto(command, list, command.Integer(1), 2, kCopy);
}
template <bool kCopy>
void ReplaceItem(Command& command, PeloList& list) {
  int32_t position = command.Integer(2);
  list.DeleteItemsAt(position, 1);
  AddItemAt(command, list, position, kCopy);
}

void GetIndexOfItem(Command& command, PeloList& list) {
  ItemReference item = ReadItemReference(command, 1);
  int32_t index = item.isNumber ? list.GetIndexOfNumber(item.number) : list.GetIndexOfObject(item.object);
  command.WriteNumber(2, static_cast<float>(index));
}
void GetIndexesOfItem(Command& command, PeloList& list) {
  ItemReference item = ReadItemReference(command, 1);
  PeloList* result = command.GetObject<PeloList>(2);
  if (item.isNumber)
    list.GetIndexesOfNumber(item.number, result);
  else
    list.GetIndexesOfObjects(item.object, result);
}
void RemoveLastItem(Command& command, PeloList& list) {
  int32_t last = static_cast<int32_t>(list.Items().size());
  GetItemInto(command, list, last, 1, false);
  list.DeleteItemsAt(last, 1);
}
void DeleteItem(Command& command, PeloList& list) {
  ItemReference item = ReadItemReference(command, 1);
  if (item.isNumber)
    list.DeleteNum(item.number);
  else
    list.DeleteObject(item.object);
}
// Got or created as a Target: an ID that holds another class gives none.
void SetFromTextTrack(Command& command, PeloList& list) { list.SetFromTextTrack(command.GetObject<PeloTarget>(1)); }
// The list's own SetFromString, not the one of storage texts.
void SetFromString(Command& command, PeloList& list) { list.SetFromString(command.String(1), command.String(2)); }
void GetItemType(Command& command, PeloList& list) {
  const Item item = list.GetItemAt(command.Integer(1));
  command.WriteString(2, item ? ClassNameOfType(item.TypeCode()) : "");
}

const ClassCommand<PeloList> kListCommands[] = {
    {FourCC("W911"), "AppendItemCopy", "nn", &AppendItem<true>},
    {FourCC("W912"), "InsertItemCopy", "nnn", &InsertItem<true>},
    {FourCC("W913"), "AppendListCopy", "nn", &AppendList<true>},
    {FourCC("W914"), "ClearList", "n", &Call<&PeloList::ClearList>},
    {FourCC("W915"), "GetItemCopy", "nnn", &GetItem<true>},
    {FourCC("W916"), "GetCount", "nn", &WriteNumberOf<&PeloList::GetCount>},
    {FourCC("W917"), "GetIndexOfItem", "nnn", &GetIndexOfItem},
    {FourCC("W918"), "GetIndexesOfItem", "nnn", &GetIndexesOfItem},
    {FourCC("W919"), "RemoveLastItem", "nn", &RemoveLastItem},
    {FourCC("W91:"), "DeleteItem", "nn", &DeleteItem},
    {FourCC("W91;"), "DeleteItemsOfList", "nn", &Call<&PeloList::DeleteObjects>},
    {FourCC("W91<"), "DeleteItemsAt", "nnn", &Call<&PeloList::DeleteItemsAt>},
    {FourCC("W91="), "ReplaceItemCopy", "nnn", &ReplaceItem<true>},
    {FourCC("W91>"), "SetFromImagesInTrack", "nn", &Call<&PeloList::SetFromImagesInTrack>},
    {FourCC("W91?"), "SetFromSpritesInTrack", "nn", &Call<&PeloList::SetFromSpritesInTrack>},
    {FourCC("W91@"), "SetFromString", "nss", &SetFromString},
    {FourCC("W91A"), "SetFromTextTrack", "nn", &SetFromTextTrack},
    {FourCC("W91B"), "SetFromMovie", "nn", &Call<&PeloList::SetFromMovie>},
    {FourCC("W91C"), "SortAscending", "n", &Call<&PeloList::SortAscending>},
    {FourCC("W91D"), "SortDescending", "n", &Call<&PeloList::SortDescending>},
    {FourCC("W91E"), "AppendItemShared", "nn", &AppendItem<false>},
    {FourCC("W91F"), "InsertItemShared", "nnn", &InsertItem<false>},
    {FourCC("W91G"), "AppendListShared", "nn", &AppendList<false>},
    {FourCC("W91H"), "GetItemShared", "nnn", &GetItem<false>},
    {FourCC("W91I"), "GetItemType", "nnn", &GetItemType},
    {FourCC("W91J"), "ReplaceItemShared", "nnn", &ReplaceItem<false>},
};

// Classes sort in the order of their type codes read as big-endian numbers.
int32_t CompareTypeCodes(uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// What the sort compares of an item, read once so that numbers compare without a
// virtual call or a trip to the heap.
struct SortKey {
  uint32_t typeCode;
  float number;  // for numbers
  Item item;
};

int32_t CompareKeys(const SortKey& a, const SortKey& b) {
  if (a.typeCode != b.typeCode) return CompareTypeCodes(a.typeCode, b.typeCode);
  if (a.typeCode == PeloNumber::kTypeCode) return PeloNumber::CompareValues(a.number, b.number);
  return a.item.Object()->Compare(b.item.Object());
}

struct ListAscendingComparator {
  int32_t operator()(const SortKey& a, const SortKey& b) const { return CompareKeys(a, b); }
};

// Swaps the arguments instead of reversing an ascending result. Equal keys still compare as 0, so
// in a single insertion pass they keep their original order here too.
struct ListDescendingComparator {
  int32_t operator()(const SortKey& a, const SortKey& b) const { return CompareKeys(b, a); }
};

// Shell sort with the gaps 1, 4, 13, 40, ..., starting at the smallest gap not below a
// ninth of the count. Movies see the order it leaves equal items in, so the exact
// procedure matters: below 18 items it is one stable insertion pass.
template <class Comparator>
void ShellSort(std::vector<SortKey>& keys, Comparator compare) {
  const size_t count = keys.size();
  // For 100 items the bound is 100 / 9 = 11, so the gap grows 1, 4, 13 and stops. For 17 items the
  // bound is 1 and the gap stays 1; for 18 it is 2 and the gap becomes 4.
  size_t gap = 1;
  while (gap < count / 9) gap = 3 * gap + 1;
  // Integer division walks the gap series backwards: 13 / 3 = 4, 4 / 3 = 1.
  for (;; gap /= 3) {
    for (size_t i = gap; i < count; ++i) {
      SortKey moving = keys[i];
      size_t j = i;
      // The strict comparison stops at an equal key, so an item does not pass its equals within a
      // pass. The bound on j ends the loop whatever the comparator answers, which matters because
      // object comparisons need not form a consistent order: lists compare by length alone, for
      // instance.
      for (; j >= gap && compare(moving, keys[j - gap]) < 0; j -= gap) keys[j] = keys[j - gap];
      keys[j] = moving;
    }
    // Leaves after the pass with gap 1; dividing once more would give a gap of 0, with which j
    // would stop moving.
    if (gap == 1) break;
  }
}

// Sorts the keys, then puts the items in the order the keys took.
template <class Comparator>
void SortItems(ObjectSequence& items, Comparator compare) {
  if (items.size() < 2) return;
  std::vector<SortKey> keys;
  keys.reserve(items.size());
  for (const Item item : items) {
    const bool number = item.IsNumber();
    keys.push_back({item.TypeCode(), number ? item.Number() : 0.0f, item});
  }
  ShellSort(keys, compare);
  std::span<Item> slots = items.Reorder();
  for (size_t i = 0; i < keys.size(); ++i) slots[i] = keys[i].item;
}

// Whether the item is a number equal to `value` (exactly, as the number searches compare).
bool IsNumberEqualTo(Item item, float value) { return item.IsNumber() && item.Number() == value; }

// Copies of the items: numbers kept in their slots, clones of the objects. A list that
// holds one object many times gets as many copies: each item spends its slot and its
// object from the work budget, and the walk stops when it is spent.
ObjectSequence CopyOfItems(std::span<const Item> items) {
  ObjectSequence copies;
  copies.Reserve(items.size());
  for (const Item item : items) {
    if (!WorkBudget::Spend(sizeof(Item) + CopyCost(item))) break;
    copies.PushBack(CloneItem(item));
  }
  return copies;
}

}  // namespace

constexpr ClassDescription PeloList::kDescription =
    DescribeClass<PeloList>({'9', PeloList::kTypeCode, 0x18, "List", "List", "LIST::", 1}, kListCommands);

// Class operations.

// A clone of a list that holds one object many times holds as many copies: each copy
// spends from the work budget, and the walk stops when it is spent (BoundedClone).
ObjectRef PeloList::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloList>(held);
  NestingLevel level;
  if (level.TooDeep()) return held;
  copy->items_ = CopyOfItems(items_.View());
  copy->Recharge();
  return held;
}

// Lists of the same length compare equal, whatever their items.
int32_t PeloList::Compare(const PeloObject* other) const {
  // An object that is not a list gives 1, so it is not equal. For two lists the sign tells which
  // is longer: 3 items against 5 gives -2. FindFirstEqualItems groups lists by item count on the
  // strength of this rule, so the two must change together.
  const PeloList* list = As<PeloList>(other);
  if (!list) return 1;
  return static_cast<int32_t>(items_.size()) - static_cast<int32_t>(list->items_.size());
}

int32_t PeloList::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  NestingLevel level;
  StorageMemo memo;
  // Summed in 32 bits, wrapping as the value a movie sees always did.
  uint32_t storage = 4 * static_cast<uint32_t>(items_.size());
  if (level.TooDeep()) return static_cast<int32_t>(storage);
  for (const Item item : items_) storage += static_cast<uint32_t>(item.Storage());
  return static_cast<int32_t>(storage);
}

std::string PeloList::GetStorageText() const {
  StorageTextWriter text(GetTypeName());
  text.Text("\r");
  NestingLevel level;
  for (const Item item : items_) {
    // A list that holds one object many times writes its text as often: the walk stops
    // when the work budget is spent (BoundedStorageText).
    if (level.TooDeep() || WorkBudget::Spent()) break;
    std::string embedded = EmbedStorageText(item.StorageText());
    if (!WorkBudget::Spend(embedded.size())) break;
    text.Field("Object", embedded).Text("\r");
  }
  return text.Finish();
}

void PeloList::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloList* source = As<PeloList>(other);
  if (!source) return;
  // Cloned before the items go: the source may be this list, or a list holding it.
  if (!frame.Require(Fits(source->items_.size()), kNotEnoughMemory)) return;
  WorkBudget budget(WorkBudget::For(Context()));
  ObjectSequence copies = CopyOfItems(source->items_.View());
  if (!frame.Require(!budget.Exceeded(), kNotEnoughMemory)) return;
  items_ = std::move(copies);
  Recharge();
}

void PeloList::SetFromString(std::string_view text) {
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  // Emptied before the parse because ReadChildTag only adds to what is there.
  items_.Clear();
  Recharge();
  ParseStorageText(text);
}

// A number read back is kept in its slot, as one added by a command is.
void PeloList::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() != "Object" || !Fits(1)) return;
  ObjectRef object = CreateObjectFromString(tag.Content(), Context());
  if (!object || !WithinBudget()) return;
  items_.PushBack(ItemOfNew(std::move(object)));
  Recharge();
}

// Past the nesting limit the answer is yes, so that nothing is added deeper still.
bool PeloList::HoldsWithin(const PeloObject* object, ObjectSet& seen) const {
  NestingLevel level;
  if (level.TooDeep()) return true;
  for (const Item item : items_) {
    const PeloObject* held = item.Object();
    if (!held) continue;
    if (held == object) return true;
    if (seen.insert(held).second && held->HoldsWithin(object, seen)) return true;
  }
  return false;
}

// Methods.

int32_t PeloList::GetCount() {
  MethodFrame frame(*this, "GetCount", MethodFrame::kReads);
  return static_cast<int32_t>(items_.size());
}

void PeloList::AddNumberAt(int32_t position, float value) {
  MethodFrame frame(*this, "AddNumberAt", MethodFrame::kChanges);
  if (!frame.Require(Fits(1), kNotEnoughMemory)) return;
  items_.Insert(IndexForInsertion(position), ItemRef::Number(value));
  Recharge();
}

void PeloList::AddPeloObjectAt(int32_t position, PeloObject* object, bool copy) {
  MethodFrame frame(*this, "AddPeloObjectAt", MethodFrame::kChanges);
  if (!frame.Require(object && (copy || !WouldHoldItself(object)))) return;
  ObjectRef item = copy ? BoundedClone(*object) : ObjectRef(object);
  if (!frame.Require(item && Fits(1), kNotEnoughMemory)) return;
  items_.Insert(IndexForInsertion(position), std::move(item));
  Recharge();
}

float PeloList::GetNumberAt(int32_t position) {
  MethodFrame frame(*this, "GetNumberAt", MethodFrame::kReads);
  std::optional<size_t> index = IndexOfItem(position);
  if (!frame.Require(index, kInvalidListIndex)) return 0;
  const Item item = items_[*index];
  if (!frame.Require(item.IsNumber(), kNotANumber)) return 0;
  return item.Number();
}

Item PeloList::GetItemAt(int32_t position) {
  MethodFrame frame(*this, "GetObjectAt", MethodFrame::kReads);
  std::optional<size_t> index = IndexOfItem(position);
  if (!frame.Require(index, kInvalidListIndex)) return Item();
  return items_[*index];
}

// The object is handed out: a number kept in its slot becomes one, there and for good.
PeloObject* PeloList::GetObjectAt(int32_t position) {
  const Item item = GetItemAt(position);
  if (!item || item.Object()) return item.Object();
  const size_t index = *IndexOfItem(position);
  if (!MakeNumbersObjects(index, 1)) {
    ReportError("GetObjectAt", kNotEnoughMemory);
    return nullptr;
  }
  return items_[index].Object();
}

int32_t PeloList::GetIndexOfNumber(float value) {
  MethodFrame frame(*this, "GetIndexOfNumber", MethodFrame::kReads);
  for (size_t i = 0; i < items_.size(); ++i)
    if (IsNumberEqualTo(items_[i], value)) return static_cast<int32_t>(i + 1);
  frame.Error(kItemNotFound);
  return 0;
}

int32_t PeloList::GetIndexOfObject(const PeloObject* object) {
  MethodFrame frame(*this, "GetIndexOfObject", MethodFrame::kReads);
  if (frame.Require(object)) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].Compare(object) == 0) return static_cast<int32_t>(i + 1);
  }
  frame.Error(kItemNotFound);
  return 0;
}

void PeloList::GetIndexesOfNumber(float value, PeloList* result) {
  MethodFrame frame(*this, "GetIndexesOfNumber", MethodFrame::kReads);
  if (!frame.Require(result)) return;
  // Cleared first, as the other search does: the result may be this list.
  result->items_.Clear();
  for (size_t i = 0; i < items_.size(); ++i)
    if (IsNumberEqualTo(items_[i], value)) result->AppendNumber(static_cast<float>(i + 1));
}

void PeloList::GetIndexesOfObjects(const PeloObject* object, PeloList* result) {
  MethodFrame frame(*this, "GetIndexesOfObjects", MethodFrame::kReads);
  if (!frame.Require(object && result)) return;
  // Cleared first: the result may be this list or the argument.
  result->items_.Clear();
  auto appendMatchesOf = [&](Item wanted) {
    for (size_t i = 0; i < items_.size(); ++i)
      if (wanted.Compare(items_[i]) == 0) result->AppendNumber(static_cast<float>(i + 1));
  };
  if (const PeloList* wantedItems = As<PeloList>(object)) {
    // Grouped by the argument's items, so a position may come more than once.
    for (const Item wanted : wantedItems->items_) appendMatchesOf(wanted);
  } else {
    appendMatchesOf(Item::OfObject(const_cast<PeloObject*>(object)));
  }
}

void PeloList::DeleteNum(float value) {
  MethodFrame frame(*this, "DeleteNum", MethodFrame::kChanges);
  auto found = std::find_if(items_.begin(), items_.end(), [value](Item item) { return IsNumberEqualTo(item, value); });
  if (found != items_.end()) items_.Erase(static_cast<size_t>(found - items_.begin()), 1);
}

void PeloList::DeleteObject(const PeloObject* object) {
  MethodFrame frame(*this, "DeleteObject", MethodFrame::kChanges);
  if (!frame.Require(object)) return;
  auto found = std::find_if(items_.begin(), items_.end(), [object](Item item) { return item.Compare(object) == 0; });
  if (found != items_.end()) items_.Erase(static_cast<size_t>(found - items_.begin()), 1);
}

void PeloList::DeleteObjects(const PeloList* other) {
  MethodFrame frame(*this, "DeleteObjects", MethodFrame::kChanges);
  if (!frame.Require(other)) return;
  // All is decided on the lists as they are (the other list may be this one), then the
  // items taken go in one pass.
  std::vector<bool> taken = FindFirstEqualItems(items_.View(), other->items_.View());
  size_t position = 0;
  items_.KeepIf([&](Item) { return !taken[position++]; });
}

void PeloList::DeleteItemsAt(int32_t position, int32_t count) {
  MethodFrame frame(*this, "DeleteItemsAt", MethodFrame::kChanges);
  std::optional<size_t> first = IndexOfItem(position);
  if (!frame.Require(count >= 1 && first, kInvalidPositionOrCount)) return;
  items_.Erase(*first, static_cast<size_t>(count));
}

// Shared, the other list's numbers are handed out: those kept in their slots become
// objects there first, so that both lists hold the same ones.
void PeloList::AppendList(PeloList* other, bool copy) {
  MethodFrame frame(*this, "AppendList", MethodFrame::kChanges);
  if (!frame.Require(other)) return;
  if (!copy) {
    for (const Item item : other->items_) {
      if (!frame.Require(!WouldHoldItself(item.Object()))) return;
    }
  }
  // Only the items present now: appending a list to itself doubles it once. Everything
  // is made before anything is appended, so a list over budget stays as it was.
  const size_t count = other->items_.size();
  if (!frame.Require(Fits(count) && (copy || other->MakeNumbersObjects(0, count)), kNotEnoughMemory)) return;
  ObjectSequence appended;
  if (copy) {
    WorkBudget budget(WorkBudget::For(Context()));
    appended = CopyOfItems(other->items_.View());
    if (!frame.Require(!budget.Exceeded(), kNotEnoughMemory)) return;
  } else {
    appended.Reserve(count);
    for (const Item item : other->items_) appended.PushBack(ObjectRef(item.Object()));
  }
  for (const Item item : appended)
    if (PeloObject* object = item.Object()) object->SetMovie(Movie());
  items_.Append(std::move(appended));
  Recharge();
}

void PeloList::ClearList() {
  MethodFrame frame(*this, "ClearList", MethodFrame::kChanges);
  items_.Clear();
  Recharge();
}

ObjectSequence PeloList::TakeItems() {
  MethodFrame frame(*this, "ClearList", MethodFrame::kChanges);
  ObjectSequence taken(std::move(items_));
  Recharge();
  return taken;
}

// Slots that grow are counted whatever the budget says: callers check first.
void PeloList::PutBack(ObjectSequence items) {
  items_ = std::move(items);
  Recharge();
}

void PeloList::SetFromString(const char* text, const char* delimiters) {
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  items_.Clear();
  if (!frame.Require(text && delimiters, kInvalidString)) return;
  std::array<bool, 256> isDelimiter{};
  for (const char* d = delimiters; *d; ++d) isDelimiter[static_cast<unsigned char>(*d)] = true;
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t start = 0;
    while (start < rest.size() && isDelimiter[static_cast<unsigned char>(rest[start])]) ++start;
    size_t end = start;
    while (end < rest.size() && !isDelimiter[static_cast<unsigned char>(rest[end])]) ++end;
    if (end > start && !AppendNewText(frame, rest.substr(start, end - start))) return;
    rest.remove_prefix(end);
  }
  Recharge();
}

void PeloList::SetFromTextTrack(PeloObject* target) {
  MethodFrame frame(*this, "SetFromTextTrack", MethodFrame::kChanges);
  items_.Clear();
  if (!frame.Require(target)) return;
  host::Media* media = host::MediaOf(target->ResolveTrackTarget().track);
  host::TextMedia* samples = media && media->Type() == FourCC("text") ? media->AsText() : nullptr;
  if (!samples) return;
  const int32_t sampleCount = samples->SampleCount();
  for (int32_t sample = 1; sample <= sampleCount; ++sample) {
    std::optional<std::string> bytes = samples->SampleText(sample);
    if (bytes && !AppendNewText(frame, *bytes)) return;
  }
  Recharge();
}

// One clone of the target per sprite of its track, each set to that sprite.
void PeloList::SetFromSpritesInTrack(PeloTarget* target) {
  MethodFrame frame(*this, "SetFromSpritesInTrack", MethodFrame::kChanges);
  items_.Clear();
  Recharge();
  if (!frame.Require(target)) return;
  host::SpriteMedia* sprites = host::SpriteMediaOf(target->ResolveTrack());
  const int32_t count = sprites ? sprites->SpriteCount().value_or(0) : 0;
  AppendTargetCopies(frame, *target, count, [sprites](PeloTarget& copy, int32_t index) {
    copy.SetSpriteOfID(sprites->SpriteIDOfIndex(static_cast<int16_t>(index)));
    return true;
  });
}

// One clone of the target per track of its movie, each set to that track's ID.
void PeloList::SetFromMovie(PeloTarget* target) {
  MethodFrame frame(*this, "SetFromMovie", MethodFrame::kChanges);
  items_.Clear();
  Recharge();
  if (!frame.Require(target)) return;
  host::Movie* movie = target->ResolveMovieTarget();
  const int32_t count = movie ? movie->TrackCount() : 0;
  AppendTargetCopies(frame, *target, count, [movie](PeloTarget& copy, int32_t index) {
    host::Track* track = movie->TrackAt(index);
    if (track) copy.SetTrackOfID(track->ID());
    return track != nullptr;
  });
}

void PeloList::AppendTargetCopies(MethodFrame& frame, const PeloTarget& target, int32_t count,
                                  const std::function<bool(PeloTarget& copy, int32_t index)>& aim) {
  if (count <= 0) return;
  const auto items = static_cast<size_t>(count);
  if (!frame.Require(Fits(items, items * target.BytesInCopy()), kNotEnoughMemory)) return;
  for (int32_t index = 1; index <= count; ++index) {
    ObjectRef copy = target.Clone();
    copy->SetMovie(Movie());
    if (aim(static_cast<PeloTarget&>(*copy), index)) items_.PushBack(std::move(copy));
  }
  Recharge();
}

// The names of the sprite images of the target's track, each as a text.
void PeloList::SetFromImagesInTrack(PeloTarget* target) {
  MethodFrame frame(*this, "SetFromImagesInTrack", MethodFrame::kChanges);
  items_.Clear();
  Recharge();
  if (!frame.Require(target)) return;
  host::SpriteMedia* sprites = host::SpriteMediaOf(target->ResolveTrack());
  const int32_t count = sprites ? sprites->ImageCount().value_or(0) : 0;
  for (int32_t index = 1; index <= count; ++index) {
    const std::string name = sprites->ImageName(index).value_or(std::string()).substr(0, 255);
    if (!AppendNewText(frame, name)) return;
  }
  Recharge();
}

bool PeloList::AppendNewText(MethodFrame& frame, std::string_view bytes) {
  if (!Fits(1, TextCost(bytes.size()))) {
    items_.Clear();
    Recharge();
    frame.Error(kNotEnoughMemory);
    return false;
  }
  items_.PushBack(MakeText(Context(), Movie(), bytes));
  return true;
}

void PeloList::SortAscending() {
  MethodFrame frame(*this, "SortAscending", MethodFrame::kChanges);
  SortItems(items_, ListAscendingComparator{});
}

void PeloList::SortDescending() {
  MethodFrame frame(*this, "SortDescending", MethodFrame::kChanges);
  SortItems(items_, ListDescendingComparator{});
}

void PeloList::Append(ItemRef item) {
  if (!item) return;
  items_.PushBack(std::move(item));
  Recharge();
}


// Helpers.

std::optional<size_t> PeloList::IndexOfItem(int32_t position) const {
  // Tested before the range, since the constant is a marker and not a real position. With 3 items,
  // positions 1 to 3 give indexes 0 to 2, while 0 and 4 give none.
  if (position == kLastPosition && !items_.empty()) return items_.size() - 1;
  if (position < 1 || static_cast<size_t>(position) > items_.size()) return std::nullopt;
  return static_cast<size_t>(position) - 1;
}

// Above the count appends; below 1 goes to the front.
size_t PeloList::IndexForInsertion(int32_t position) const {
  // Must come before the subtraction: position 0 less 1 would wrap to the largest size_t, and the
  // item would go to the end instead of the front. With 3 items, position 2 gives index 1, and 4
  // or 100 gives 3.
  if (position < 1) return 0;
  return std::min(static_cast<size_t>(position) - 1, items_.size());
}


void PeloList::AppendNumber(float value) {
  items_.PushBack(ItemRef::Number(value));
  Recharge();
}

bool PeloList::MakeNumbersObjects(size_t first, size_t count) {
  const size_t last = std::min(items_.size(), first + count);
  size_t kept = 0;
  for (size_t i = first; i < last; ++i) kept += items_[i].IsKeptNumber() ? 1 : 0;
  if (kept == 0) return true;
  if (!MemoryFits(kept * ObjectCost<PeloNumber>())) return false;
  for (size_t i = first; i < last; ++i)
    if (items_[i].IsKeptNumber()) items_.Replace(i, MakeNumber(Context(), Movie(), items_[i].KeptNumber()));
  return true;
}

bool PeloList::Fits(size_t items, uint64_t bytes) const { return MemoryFits(items * sizeof(Item) + bytes); }

// Slots that grow are counted whatever the budget says: callers check first.
void PeloList::Recharge() { ChargeHeldMemory(platform::HeapBlockBytes(items_.capacity() * sizeof(Item))); }

}  // namespace pelo
