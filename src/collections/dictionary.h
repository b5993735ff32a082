#pragma once
// PeloDictionary: script objects filed under text keys, kept in key order so that a movie
// can look keys up quickly and walk the entries by index.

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
  PeloObject* GetObjectAtIndex(int32_t index);  // 1-based, in key order; no reference taken
  std::optional<std::string> GetKeyForObject(const PeloObject* object);
  PeloObject* GetObjectForKey(std::string_view key);  // no reference taken
  void RemoveObjectForKey(std::string_view key);
  void SetObjectForKey(std::string_view key, PeloObject* object, bool copy);
  void ClearObjects();

  // Untraced operations of the commands that hand results back or load in one step.
  ObjectRef GetKeysAsList() const;
  ObjectRef GetObjectsAsList(bool copy) const;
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
  bool ReplaceObjectForKey(std::string_view key, PeloObject& object, bool copy);
  void KeepLastOfEachKey(std::vector<KeyedObject> entries);
  std::vector<KeyedObject> ElementsOf(const LXMLTag& parent) const;
};

// The key a text stands for: its bytes up to the first zero byte.
std::string_view KeyOfBytes(std::string_view bytes);

}  // namespace pelo
