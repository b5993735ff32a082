#include "collections/dictionary.h"

#include <algorithm>
#include <memory>

#include "collections/list.h"
#include "collections/text.h"
#include "component/command.h"
#include "component/object_factory.h"
#include "objects/number.h"
#include "objects/storage_text.h"
#include "objects/text_output.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;
using KeyedObject = PeloDictionary::KeyedObject;

// The errors dictionaries report of their own.
constexpr std::string_view kInvalidKey = "Invalid key";
constexpr std::string_view kInvalidKeyOrObject = "Invalid key or object";
constexpr std::string_view kInvalidIndex = "Invalid index";

// Keys order by their bytes read as unsigned, as strcmp orders them; keys never hold a
// zero byte, so the two agree.
int CompareKeys(std::string_view a, std::string_view b) { return a.compare(b); }

struct DictionaryComparator {
  bool operator()(const KeyedObject& a, const KeyedObject& b) const { return CompareKeys(a.key, b.key) < 0; }
};


// The key of the PeloText named by parameter k; empty (an invalid key) when there is none.
std::string_view KeyParameter(Command& command, int k) {
  const PeloText* text = command.GetObject<PeloText>(k);
  return text ? KeyOfBytes(text->Bytes()) : std::string_view();
}

// The commands that come in two forms: the Copy form files or hands out a clone of the
// object, the Shared form the object itself.

// 'W612' and 'W61<': the key is the text of any object, and a missing or empty text
// leaves the dictionary alone, without a message.
template <bool kCopy>
void SetObjectForKey(Command& command, PeloDictionary& dictionary) {
  std::optional<std::string> text = GetObjectText(command.LookUpObject(1));
  if (!text || text->empty()) return;
  ItemReference item = ReadItemReference(command, 2);
  if (item.isNumber) {
    dictionary.SetNumberForKey(KeyOfBytes(*text), item.number);
  } else {
    dictionary.SetObjectForKey(KeyOfBytes(*text), item.object, kCopy);
  }
}

// A result variable gets the number filed under the key (0 for anything else), an
// ObjectID the filed object itself or a clone.
template <bool kCopy>
void GetObjectForKey(Command& command, PeloDictionary& dictionary) {
  const std::string_view key = KeyParameter(command, 1);
  if (IsResultVariable(command, 2)) {
    const Item item = dictionary.GetItemForKey(key);
    command.WriteNumber(2, item && item.IsNumber() ? item.Number() : 0.0f);
  } else {
    command.StoreResult(2, dictionary.GetObjectForKey(key), kCopy);
  }
}

template <bool kCopy>
void GetObjectAtIndex(Command& command, PeloDictionary& dictionary) {
  command.StoreResult(2, dictionary.GetObjectAtIndex(command.Integer(1)), kCopy);
}

// The new list is the result's only holder once it is stored. A list that could not be
// made within the memory budget leaves the result as it was.
void StoreNewList(Command& command, ObjectRef list) {
  if (list) command.StoreResult(1, list.get(), false);
}
template <bool kCopy>
void GetObjectsAsList(Command& command, PeloDictionary& dictionary) {
  StoreNewList(command, dictionary.GetObjectsAsList(kCopy));
}
void GetKeysAsList(Command& command, PeloDictionary& dictionary) { StoreNewList(command, dictionary.GetKeysAsList()); }

void LoadFromMarkup(Command& command, PeloDictionary& dictionary) {
  const PeloText* text = command.GetObject<PeloText>(1);
  dictionary.LoadFromMarkup(text ? text->Bytes() : std::string_view());
}
void RemoveObjectForKey(Command& command, PeloDictionary& dictionary) {
  dictionary.RemoveObjectForKey(KeyParameter(command, 1));
}
void DoesKeyExist(Command& command, PeloDictionary& dictionary) {
  command.WriteTruth(2, dictionary.DoesKeyExist(KeyParameter(command, 1)));
}
void GetKeyForObject(Command& command, PeloDictionary& dictionary) {
  PeloObject* object = command.LookUpObject(1);
  PeloText* text = command.GetObject<PeloText>(2);
  std::optional<std::string> key = dictionary.GetKeyForObject(object);
  if (!text) return;
  text->Clear();
  if (key) text->AppendText(*key);
}
void GetItemType(Command& command, PeloDictionary& dictionary) {
  const Item item = dictionary.GetItemAtIndex(command.Integer(1));
  command.WriteString(2, item ? ClassNameOfType(item.TypeCode()) : "");
}

const ClassCommand<PeloDictionary> kDictionaryCommands[] = {
    {FourCC("W611"), "LoadFromMarkup", "nn", &LoadFromMarkup},
    {FourCC("W612"), "SetObjectForKeyCopy", "nnn", &SetObjectForKey<true>},
    {FourCC("W613"), "GetObjectForKeyCopy", "nnn", &GetObjectForKey<true>},
    {FourCC("W614"), "RemoveObjectForKey", "nn", &RemoveObjectForKey},
    {FourCC("W615"), "DoesKeyExist", "nnn", &DoesKeyExist},
    {FourCC("W616"), "GetKeyForObject", "nnn", &GetKeyForObject},
    {FourCC("W617"), "GetKeysAsList", "nn", &GetKeysAsList},
    {FourCC("W618"), "GetObjectsAsListCopy", "nn", &GetObjectsAsList<true>},
    {FourCC("W619"), "GetObjectCount", "nn", &WriteNumberOf<&PeloDictionary::GetObjectCount>},
    {FourCC("W61:"), "ClearObjects", "n", &Call<&PeloDictionary::ClearObjects>},
    {FourCC("W61;"), "GetObjectAtIndexCopy", "nnn", &GetObjectAtIndex<true>},
    {FourCC("W61<"), "SetObjectForKeyShared", "nnn", &SetObjectForKey<false>},
    {FourCC("W61="), "GetObjectForKeyShared", "nnn", &GetObjectForKey<false>},
    {FourCC("W61>"), "GetObjectAtIndexShared", "nnn", &GetObjectAtIndex<false>},
    {FourCC("W61?"), "GetItemType", "nnn", &GetItemType},
    {FourCC("W61@"), "GetObjectsAsListShared", "nn", &GetObjectsAsList<false>},
};

// A deep copy: each key copied, each object cloned. The order is the source's.
std::vector<KeyedObject> CopyOfEntries(const KeyedEntries& entries) {
  std::vector<KeyedObject> copies;
  NestingLevel level;
  if (level.TooDeep()) return copies;
  copies.reserve(entries.size());
  // A dictionary that holds one object many times holds as many copies: each spends from
  // the work budget, and the walk stops when it is spent.
  for (const KeyedItem entry : entries) {
    if (!WorkBudget::Spend(CopyCost(entry.item) + KeyedEntries::BytesOf(entry.key))) break;
    copies.push_back({std::string(entry.key), CloneItem(entry.item)});
  }
  return copies;
}

// Stable, so that equal keys of a markup load stay in document order.
void SortByKey(std::vector<KeyedObject>& entries) {
  std::stable_sort(entries.begin(), entries.end(), DictionaryComparator{});
}

}  // namespace

std::string_view KeyOfBytes(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

constexpr ClassDescription PeloDictionary::kDescription = DescribeClass<PeloDictionary>(
    {'6', PeloDictionary::kTypeCode, 0x15, "Dictionary", "Dictionary", "DICTIONARY::", 2}, kDictionaryCommands);

// Class operations.

ObjectRef PeloDictionary::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloDictionary>(held);
  copy->entries_.Assign(CopyOfEntries(entries_));
  copy->Recharge();
  return held;
}

int32_t PeloDictionary::Compare(const PeloObject* other) const {
  const PeloDictionary* dictionary = As<PeloDictionary>(other);
  if (!dictionary) return 1;
  if (entries_.size() != dictionary->entries_.size())
    return static_cast<int32_t>(entries_.size()) - static_cast<int32_t>(dictionary->entries_.size());
  NestingLevel level;
  if (level.TooDeep()) return 0;
  // Dictionaries held many times inside both are compared once per pair.
  CompareMemo memo;
  auto& known = CompareMemo::Values();
  auto pair = std::make_pair(static_cast<const void*>(this), static_cast<const void*>(dictionary));
  if (auto found = known.find(pair); found != known.end()) return found->second;
  int32_t result = 0;
  for (auto mine = entries_.begin(), theirs = dictionary->entries_.begin(); mine != entries_.end(); ++mine, ++theirs) {
    if (int keys = CompareKeys((*mine).key, (*theirs).key)) {
      result = keys;
      break;
    }
    if (int32_t objects = (*mine).item.Compare((*theirs).item)) {
      result = objects;
      break;
    }
  }
  known.emplace(pair, result);
  return result;
}

int32_t PeloDictionary::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  // Summed in 32 bits, wrapping as the value a movie sees always did.
  uint32_t storage = 4 * static_cast<uint32_t>(entries_.size());
  NestingLevel level;
  StorageMemo memo;
  if (level.TooDeep()) return static_cast<int32_t>(storage);
  for (const KeyedItem entry : entries_)
    storage += static_cast<uint32_t>(entry.key.size()) + static_cast<uint32_t>(entry.item.Storage());
  return static_cast<int32_t>(storage);
}

std::string PeloDictionary::GetStorageText() const {
  StorageTextWriter text(GetTypeName());
  text.Text("\r");
  NestingLevel level;
  auto write = [&](std::string_view key, Item item) {
    // An entry without item is a key on its way out: being filed over, or removed again
    // by a later item of the storage text being read. The walk stops when the work budget
    // is spent, as a list's does.
    if (level.TooDeep() || !item || WorkBudget::Spent()) return;
    std::string escaped = EscapeMarkup(key);
    std::string embedded = EmbedStorageText(item.StorageText());
    if (!WorkBudget::Spend(escaped.size() + embedded.size())) return;
    text.Text("<Item><Key>").Text(escaped).Text("</Key>");
    text.Field("Object", embedded).Text("</Item>\r");
  };
  for (const KeyedItem entry : entries_) write(entry.key, entry.item);
  for (const KeyedObject& entry : arriving_) write(entry.key, entry.item.get());
  return text.Finish();
}

void PeloDictionary::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloDictionary* source = As<PeloDictionary>(other);
  if (!source) return;
  // Copied before the entries go, so a dictionary set from itself, or from one that
  // holds it, keeps its value.
  WorkBudget budget(WorkBudget::For(Context()));
  std::vector<KeyedObject> copies = CopyOfEntries(source->entries_);
  if (!frame.Require(!budget.Exceeded(), kNotEnoughMemory)) return;
  entries_.Assign(std::move(copies));
  Recharge();
}

void PeloDictionary::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  entries_.Clear();
  Recharge();
  arriving_.clear();
  ParseStorageText(text);
  KeepLastOfEachKey(std::move(arriving_));
  arriving_.clear();
}

// Files the entry as SetObjectForKey would, with its trace and messages, but only
// appends it: SetFromString sorts once at the end. An entry whose object could not be
// read still removes its key, so it stays behind without object until then.
void PeloDictionary::ReadChildTag(const LXMLTag& tag) {
  if (tag.Name() != "Item") return;
  const LXMLTag* keyTag = tag.FindChild("Key");
  const LXMLTag* objectTag = tag.FindChild("Object");
  if (!keyTag || !objectTag) return;
  const std::string_view key = KeyOfBytes(keyTag->Content());
  ObjectRef object = CreateObjectFromString(objectTag->Content(), Context());
  MethodFrame frame(*this, "SetObjectForKey", MethodFrame::kChanges);
  {
    MethodFrame removal(*this, "RemoveObjectForKey", MethodFrame::kChanges);
    if (key.empty()) removal.Error(kInvalidKey);
  }
  if (key.empty() || !object) frame.Error(kInvalidKeyOrObject);
  if (!key.empty() && MemoryFits(KeyedEntries::BytesOf(key)))
    arriving_.push_back({std::string(key), ItemOfNew(std::move(object))});
}

// Past the nesting limit the answer is yes, so that nothing is filed deeper still.
bool PeloDictionary::HoldsWithin(const PeloObject* object, ObjectSet& seen) const {
  NestingLevel level;
  if (level.TooDeep()) return true;
  for (const KeyedItem entry : entries_) {
    const PeloObject* held = entry.item.Object();
    if (!held) continue;
    if (held == object) return true;
    if (seen.insert(held).second && held->HoldsWithin(object, seen)) return true;
  }
  return false;
}

// Methods.

bool PeloDictionary::DoesKeyExist(std::string_view key) {
  MethodFrame frame(*this, "DoesKeyExist", MethodFrame::kReads);
  if (!frame.Require(!key.empty(), kInvalidKey)) return false;
  return !entries_.IsEnd(FindEntry(key));
}

int32_t PeloDictionary::GetObjectCount() {
  MethodFrame frame(*this, "GetObjectCount", MethodFrame::kReads);
  return static_cast<int32_t>(entries_.size());
}

Item PeloDictionary::GetItemAtIndex(int32_t index) {
  MethodFrame frame(*this, "GetObjectAtIndex", MethodFrame::kReads);
  if (!frame.Require(index >= 1 && static_cast<size_t>(index) <= entries_.size(), kInvalidIndex)) return Item();
  const bool sizesStale = entries_.SizesStale();
  const Item item = entries_.ItemAt(entries_.PlaceOfIndex(static_cast<size_t>(index) - 1));
  if (sizesStale) Recharge();
  return item;
}

PeloObject* PeloDictionary::GetObjectAtIndex(int32_t index) {
  const Item item = GetItemAtIndex(index);
  if (!item || item.Object()) return item.Object();
  return ObjectAt(entries_.PlaceOfIndex(static_cast<size_t>(index) - 1), "GetObjectAtIndex");
}

std::optional<std::string> PeloDictionary::GetKeyForObject(const PeloObject* object) {
  MethodFrame frame(*this, "GetKeyForObject", MethodFrame::kReads);
  if (!frame.Require(object)) return std::nullopt;
  for (const KeyedItem entry : entries_)
    if (entry.item.Compare(object) == 0) return std::string(entry.key);
  return std::nullopt;
}

Item PeloDictionary::GetItemForKey(std::string_view key) {
  MethodFrame frame(*this, "GetObjectForKey", MethodFrame::kReads);
  if (!frame.Require(!key.empty(), kInvalidKey)) return Item();
  KeyedEntries::Place found = FindEntry(key);
  if (entries_.IsEnd(found)) return Item();
  return entries_.ItemAt(found);
}

PeloObject* PeloDictionary::GetObjectForKey(std::string_view key) {
  const Item item = GetItemForKey(key);
  if (!item || item.Object()) return item.Object();
  return ObjectAt(FindEntry(key), "GetObjectForKey");
}

void PeloDictionary::RemoveObjectForKey(std::string_view key) {
  MethodFrame frame(*this, "RemoveObjectForKey", MethodFrame::kChanges);
  if (!frame.Require(!key.empty(), kInvalidKey)) return;
  entries_.Erase(FindEntry(key));
  Recharge();
}

// The old entry goes first (traced as its removal), then the new one is filed. Filing
// over a key that is there puts the new item in the entry's own place, the same as
// removing and filing anew without moving later entries twice; a copy of an object that
// reaches this dictionary must be made after the removal, so it goes the long way.
template <class Make>
void PeloDictionary::FileForKey(MethodFrame& frame, std::string_view key, Make make) {
  KeyedEntries::Place place = entries_.LowerBound(key);
  bool found = !entries_.IsEnd(place) && entries_.At(place).key == key;
  if (found && !make.ReachesThis()) {
    if (ItemRef filed = make()) {
      ItemRef former;
      {
        // Its state leaves the emptied entry out.
        MethodFrame removal(*this, "RemoveObjectForKey", MethodFrame::kChanges);
        former = entries_.Replace(place, ItemRef());
      }
      entries_.Replace(place, std::move(filed));
      return;
    }
  }
  if (found) {
    RemoveObjectForKey(key);
    place = entries_.LowerBound(key);
  } else {
    MethodFrame removal(*this, "RemoveObjectForKey", MethodFrame::kChanges);  // nothing to remove
  }
  ItemRef filed = make();
  if (!frame.Require(filed && MemoryFits(KeyedEntries::BytesOf(key)), kNotEnoughMemory)) return;
  entries_.Insert(place, key, std::move(filed));
  Recharge();
}

void PeloDictionary::SetObjectForKey(std::string_view key, PeloObject* object, bool copy) {
  MethodFrame frame(*this, "SetObjectForKey", MethodFrame::kChanges);
  // Removing the old entry may release the object to file, or the text the key lives in.
  ObjectRef keepAlive(object);
  const std::string ownKey(key);
  if (ownKey.empty() || !object || (!copy && WouldHoldItself(object))) {
    RemoveObjectForKey(ownKey);
    frame.Error(kInvalidKeyOrObject);
    return;
  }
  struct Filing {
    const PeloDictionary& dictionary;
    PeloObject& object;
    bool copy;
    bool ReachesThis() const { return copy && (&object == &dictionary || object.HoldsObject(&dictionary)); }
    ItemRef operator()() const { return copy ? ItemOfNew(BoundedClone(object)) : ItemRef(ObjectRef(&object)); }
  };
  FileForKey(frame, ownKey, Filing{*this, *object, copy});
}

void PeloDictionary::SetNumberForKey(std::string_view key, float value) {
  MethodFrame frame(*this, "SetObjectForKey", MethodFrame::kChanges);
  const std::string ownKey(key);
  if (ownKey.empty()) {
    RemoveObjectForKey(ownKey);
    frame.Error(kInvalidKeyOrObject);
    return;
  }
  struct Filing {
    float value;
    bool ReachesThis() const { return false; }
    ItemRef operator()() const { return ItemRef::Number(value); }
  };
  FileForKey(frame, ownKey, Filing{value});
}

void PeloDictionary::ClearObjects() {
  MethodFrame frame(*this, "ClearObjects", MethodFrame::kChanges);
  entries_.Clear();
  Recharge();
}

// Nothing, when the list would pass the memory budget.
ObjectRef PeloDictionary::GetKeysAsList() const {
  uint64_t needed = ObjectCost<PeloList>() + platform::HeapBlockBytes(entries_.size() * sizeof(Item));
  for (const KeyedItem entry : entries_) needed += TextCost(entry.key.size());
  if (!MemoryFits(needed)) return nullptr;
  auto* list = new PeloList(Context());
  ObjectRef held(list);
  list->SetMovie(Movie());
  for (const KeyedItem entry : entries_) list->Append(MakeText(Context(), Movie(), entry.key));
  return held;
}

// Shared, the entries' numbers are handed out: those kept in their entries become
// objects there first, so that the dictionary and the list hold the same ones.
ObjectRef PeloDictionary::GetObjectsAsList(bool copy) {
  uint64_t needed = platform::HeapBlockBytes(entries_.size() * sizeof(Item));
  if (!copy) {
    for (const KeyedItem entry : entries_) needed += entry.item.IsKeptNumber() ? ObjectCost<PeloNumber>() : 0;
  }
  if (!MemoryFits(needed)) return nullptr;
  if (!copy) {
    for (auto each = entries_.begin(); each != entries_.end(); ++each) {
      if ((*each).item.IsKeptNumber())
        entries_.ReplaceKeptNumber(each.Where(), MakeNumber(Context(), Movie(), (*each).item.KeptNumber()));
    }
  }
  auto* list = new PeloList(Context());
  ObjectRef held(list);
  list->SetMovie(Movie());
  WorkBudget budget(WorkBudget::For(Context()));
  for (const KeyedItem entry : entries_) {
    if (copy) {
      if (!WorkBudget::Spend(sizeof(Item) + CopyCost(entry.item))) break;
      list->Append(CloneItem(entry.item));
    } else {
      list->Append(ObjectRef(entry.item.Object()));
    }
  }
  if (budget.Exceeded()) return nullptr;
  return held;
}

void PeloDictionary::LoadFromMarkup(std::string_view markup) {
  // Copied first: the text may be one of the objects about to be released.
  const std::string bytes(markup);
  entries_.Clear();
  Recharge();
  if (bytes.empty()) return;
  if (std::unique_ptr<LXMLTag> root = ParseMarkup(bytes, kUnlimitedParseDepth)) entries_.Assign(ElementsOf(*root));
  Recharge();
}

// Helpers.

KeyedEntries::Place PeloDictionary::FindEntry(std::string_view key) const {
  KeyedEntries::Place found = entries_.LowerBound(key);
  return !entries_.IsEnd(found) && entries_.At(found).key == key ? found : entries_.End();
}

PeloObject* PeloDictionary::ObjectAt(KeyedEntries::Place place, const char* method) {
  const Item item = entries_.ItemAt(place);
  if (item.Object()) return item.Object();
  if (!MemoryFits(ObjectCost<PeloNumber>())) {
    ReportError(method, kNotEnoughMemory);
    return nullptr;
  }
  entries_.ReplaceKeptNumber(place, MakeNumber(Context(), Movie(), item.KeptNumber()));
  return entries_.ItemAt(place).Object();
}

// After a storage text: of the entries read under one key the last one counts, as if each
// had replaced the one before; one without object leaves the key out.
void PeloDictionary::KeepLastOfEachKey(std::vector<KeyedObject> entries) {
  SortByKey(entries);
  size_t kept = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool lastOfKey = i + 1 == entries.size() || entries[i + 1].key != entries[i].key;
    if (lastOfKey && entries[i].item) {
      if (kept != i) entries[kept] = std::move(entries[i]);
      ++kept;
    }
  }
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  entries_.Assign(std::move(entries));
  Recharge();
}

// Each named element under its name: one with child elements as a dictionary of them,
// any other as a text of its content.
// Elements past the memory budget are left out.
std::vector<KeyedObject> PeloDictionary::ElementsOf(const LXMLTag& parent) const {
  std::vector<KeyedObject> elements;
  for (const auto& element : parent.Children()) {
    if (element->Name().empty()) continue;
    const uint64_t entry = std::max(ObjectCost<PeloDictionary>(), TextCost(element->Content().size())) +
                           KeyedEntries::BytesOf(element->Name());
    if (!MemoryFits(entry)) break;
    ObjectRef object;
    if (!element->Children().empty()) {
      auto* nested = new PeloDictionary(Context());
      object = ObjectRef(nested);
      nested->SetMovie(Movie());
      nested->entries_.Assign(nested->ElementsOf(*element));
      nested->Recharge();
    } else {
      object = MakeText(Context(), Movie(), element->Content());
    }
    elements.push_back({std::string(element->Name()), std::move(object)});
  }
  SortByKey(elements);
  return elements;
}

void PeloDictionary::Recharge() { ChargeHeldMemory(entries_.Bytes()); }

}  // namespace pelo
