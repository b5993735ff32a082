// A minimal host of pelo: it opens an instance, sends it wired actions built with the
// public builder, answers what the component asks (parameters, messages, the clock) and
// closes it. Everything else a host may offer is left to the interfaces' defaults.
#include <pelo/component.h>
#include <pelo/host/controller.h>
#include <pelo/host/system.h>
#include <pelo/version.h>
#include <pelo/wired_action.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <type_traits>

using namespace pelo;

// Evaluates a parameter as the builder wrote it; a text asked for as a number fails.
class PrintingController : public host::Controller {
  template <class T> static bool Fetch(const host::ParameterRequest& request, T& out) {
    std::optional<ParameterValue> value = FindParameter(*request.container, request.action, request.index);
    return value && std::visit([&](auto held) {
      if constexpr (std::is_constructible_v<T, decltype(held)>) {
        out = T(held);
        return true;
      }
      return false;
    }, *value);
  }
  bool FetchInteger(const host::ParameterRequest& request, int32_t& value) override { return Fetch(request, value); }
  bool FetchFloat(const host::ParameterRequest& request, float& value) override { return Fetch(request, value); }
  bool FetchText(const host::ParameterRequest& request, std::string& text) override { return Fetch(request, text); }
  void ShowMessage(std::string_view piece) override { std::printf("shown: %.*s\n", int(piece.size()), piece.data()); }
};

class MinimalHost : public host::Host, public host::Clock, public host::ComponentInstance {
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  uint32_t Ticks() const override { return uint32_t((std::chrono::steady_clock::now() - start_) * 60 / std::chrono::seconds(1)); }
  uint32_t SecondsSince1904() const override { return uint32_t(std::time(nullptr) + 2082844800); }  // UTC as local time
 public:
  void* globals = nullptr;
  host::Clock& GetClock() override { return *this; }
  std::optional<uint64_t> MemoryBudget() const override { return 64 << 20; }  // what an instance's objects may hold
  void SetGlobals(void* instanceGlobals) override { globals = instanceGlobals; }
  host::Host& GetHost() override { return *this; }
  ComponentResult Call(int16_t selector, std::array<uintptr_t, 5> params = {}) {
    ComponentParameters block{0, 0, selector, params};
    return PeloComponent(block, globals);
  }
};

extern "C" int RunHost() {
  if (Version().major != PELO_VERSION_MAJOR || Version().minor != PELO_VERSION_MINOR) return 1;  // another soname
  MinimalHost host;
  PrintingController controller;
  host::TargetRecord target{nullptr, &controller, nullptr};  // no movie: results go nowhere, messages are shown
  if (host.Call(selector::kOpen, {uintptr_t(static_cast<host::ComponentInstance*>(&host))}) != result::kNoError) return 1;
  for (const WiredAction& action : {BuildWiredAction(platform::FourCC("W006"), {{2}}),  // SetMessageLevel: debug
                                    BuildWiredAction(platform::FourCC("W00U"), {{"Hello from a host of pelo " PELO_VERSION_STRING}})})
    host.Call(selector::kExecuteWiredAction, {uintptr_t(&action.container), uintptr_t(action.action), uintptr_t(&target)});
  return host.Call(selector::kClose, {uintptr_t(static_cast<host::ComponentInstance*>(&host))}) == result::kNoError ? 0 : 1;
}
