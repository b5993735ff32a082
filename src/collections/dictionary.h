#pragma once
// PeloDictionary: script objects filed under text keys, kept in key order so that a movie
// can look keys up quickly and walk the entries by index. Numbers are kept in their
// entries until one is handed out as an object (objects/object_sequence.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "collections/keyed_entries.h"
#include "objects/pelo_object.h"

namespace pelo {

class PeloDictionary final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wdct");

  using KeyedObject = pelo::KeyedObject;

  explicit PeloDictionary(ObjectContext* context) : PeloObject(context) {}

  bool HoldsWithin(const PeloObject* object, ObjectSet& seen) const override;

  // Methods, each traced under its own name. An empty key is an invalid one.
  bool DoesKeyExist(std::string_view key);
  int32_t GetObjectCount();
  // 1-based, in key order. The item (none when there is none), and the object there for
  // a caller that keeps it (no reference taken): a number kept in its entry becomes one.
  Item GetItemAtIndex(int32_t index);
  PeloObject* GetObjectAtIndex(int32_t index);
  std::optional<std::string> GetKeyForObject(const PeloObject* object);
  // The item filed under the key, and the object, as by index.
  Item GetItemForKey(std::string_view key);
  PeloObject* GetObjectForKey(std::string_view key);
  void RemoveObjectForKey(std::string_view key);
  void SetObjectForKey(std::string_view key, PeloObject* object, bool copy);
  // Files a number, kept in its entry; traced as SetObjectForKey.
  void SetNumberForKey(std::string_view key, float value);
  void ClearObjects();

  // Untraced operations of the commands that hand results back or load in one step.
  ObjectRef GetKeysAsList() const;
  ObjectRef GetObjectsAsList(bool copy);  // shared, hands the numbers out
  // Replaces the entries with a tree of dictionaries and texts read from markup: each
  // child element of the root is filed under its name.
  void LoadFromMarkup(std::string_view markup);

  // The entries in key order, untraced.
  const KeyedEntries& Entries() const { return entries_; }

 private:
  KeyedEntries entries_;  // sorted by key; equal keys only after a markup load
  // While a storage text is read: its items in the order they come, sorted into the
  // entries at the end.
  std::vector<KeyedObject> arriving_;
  // The keys and records are held memory.
  void Recharge();

  // The entry filed under the key, or the end.
  KeyedEntries::Place FindEntry(std::string_view key) const;
  // What SetObjectForKey and SetNumberForKey share: the removal of the key's entry, then
  // the filing of what `make` makes, unless it makes nothing.
  template <class Make>
  void FileForKey(MethodFrame& frame, std::string_view key, Make make);
  // The object at a place, a kept number made one there; null past the memory budget.
  PeloObject* ObjectAt(KeyedEntries::Place place, const char* method);
  void KeepLastOfEachKey(std::vector<KeyedObject> entries);
  std::vector<KeyedObject> ElementsOf(const LXMLTag& parent) const;
};

// The key a text stands for: its bytes up to the first zero byte.
std::string_view KeyOfBytes(std::string_view bytes);

}  // namespace pelo
