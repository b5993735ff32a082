#pragma once
// What the geometry classes share: fetching an object parameter that must be of one
// class, the trace of a move, and the numeric forms of their storage texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "component/command.h"
#include "component/object_table.h"
#include "objects/pelo_object.h"

namespace pelo {

// Parameter k as an object of class T: a new one when the ID holds nothing, none (with
// the type-mismatch message) when it holds an object of another class.
template <class T>
T* ObjectOfClassOrMismatch(Command& command, int k) {
  PeloObject* found = command.LookUpObject(k);
  if (!found) return command.GetObject<T>(k);
  if (T* object = As<T>(found)) return object;
  ReportTypeMismatch(command.Context(), T::kTypeCode, found->GetTypeCode());
  return nullptr;
}

// The trace line of Offset and Inset: "Delta X: dx, Delta Y: dy".
void TraceDeltas(PeloObject& object, int32_t dx, int32_t dy);

// "%f": six decimals.
std::string FloatText(float value);

}  // namespace pelo
