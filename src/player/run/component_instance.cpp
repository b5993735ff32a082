/*
 * Carries calls to one component through PeloComponent, packing the words into a parameter block
 * and adding the stored globals, which also tell Close whether there is anything left to close.
 */
#include "player/run/component_instance.h"

namespace pelo::player {

ComponentResult PlayerInstance::Call(int16_t selector, std::initializer_list<uintptr_t> words) {
  ComponentParameters parameters;
  parameters.what = selector;
  parameters.paramSize = static_cast<uint8_t>(words.size() * sizeof(uintptr_t));
  size_t index = 0;
  for (uintptr_t word : words) {
    if (index < parameters.params.size()) parameters.params[index++] = word;
  }
  return PeloComponent(parameters, globals_);
}

ComponentResult PlayerInstance::Close() {
  if (!globals_) return result::kNoError;
  ComponentResult result = Call(selector::kClose, {Self()});
  // Cleared only after the call, because Call hands globals_ to the component; a second Close then
  // returns kNoError without calling it.
  globals_ = nullptr;
  return result;
}

ComponentResult PlayerInstance::Execute(const platform::AtomContainer& container, platform::Atom action,
                                        const host::TargetRecord& target) {
  auto address = [](const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); };
  return Call(selector::kExecuteWiredAction,
              {address(&container), static_cast<uintptr_t>(action), address(&target), 0});
}

}  // namespace pelo::player
