#pragma once
// One component instance as the component manager keeps it: the globals the component
// sets at open, handed back with every call, and the calls themselves through the
// component's one entry point.

#include <cstdint>
#include <initializer_list>

#include "pelo/component.h"
#include "pelo/host/controller.h"
#include "pelo/host/system.h"
#include "pelo/platform/atoms.h"

namespace pelo::player {

class PlayerInstance : public host::ComponentInstance {
 public:
  explicit PlayerInstance(host::Host& host) : host_(host) {}
  PlayerInstance(const PlayerInstance&) = delete;
  PlayerInstance& operator=(const PlayerInstance&) = delete;

  void SetGlobals(void* globals) override {
    globals_ = globals;
    ++globalsSettings_;
  }
  host::Host& GetHost() override { return host_; }

  // A call with the given parameter words.
  ComponentResult Call(int16_t selector, std::initializer_list<uintptr_t> words = {});
  ComponentResult Open() { return Call(selector::kOpen, {Self()}); }
  // Closes an open instance; its globals are forgotten either way.
  ComponentResult Close();
  ComponentResult Execute(const platform::AtomContainer& container, platform::Atom action,
                          const host::TargetRecord& target);

  void* Globals() const { return globals_; }
  bool IsOpen() const { return globals_ != nullptr; }
  int GlobalsSettings() const { return globalsSettings_; }
  uintptr_t Self() { return reinterpret_cast<uintptr_t>(static_cast<host::ComponentInstance*>(this)); }

 private:
  host::Host& host_;
  void* globals_ = nullptr;
  int globalsSettings_ = 0;
};

}  // namespace pelo::player
