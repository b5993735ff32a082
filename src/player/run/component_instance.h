#pragma once
// One component instance as the component manager keeps it: the storage the component
// sets at open, handed back with every call, and the calls themselves through the
// component's one entry point.

#include <cstdint>
#include <initializer_list>

#include "component/entry.h"
#include "host/controller.h"
#include "host/system.h"
#include "platform/atoms.h"

namespace pelo::player {

class PlayerInstance : public host::ComponentInstance {
 public:
  explicit PlayerInstance(host::Host& host) : host_(host) {}
  PlayerInstance(const PlayerInstance&) = delete;
  PlayerInstance& operator=(const PlayerInstance&) = delete;

  void SetStorage(void* storage) override {
    storage_ = storage;
    ++storageSettings_;
  }
  host::Host& GetHost() override { return host_; }

  // A call with the given parameter words.
  ComponentResult Call(int16_t selector, std::initializer_list<uintptr_t> words = {});
  ComponentResult Open() { return Call(selector::kOpen, {Self()}); }
  // Closes an open instance; the storage is forgotten either way.
  ComponentResult Close();
  ComponentResult Execute(const platform::AtomContainer& container, platform::Atom action,
                          const host::TargetRecord& target);

  void* Storage() const { return storage_; }
  bool IsOpen() const { return storage_ != nullptr; }
  int StorageSettings() const { return storageSettings_; }
  uintptr_t Self() { return reinterpret_cast<uintptr_t>(static_cast<host::ComponentInstance*>(this)); }

 private:
  host::Host& host_;
  void* storage_ = nullptr;
  int storageSettings_ = 0;
};

}  // namespace pelo::player
