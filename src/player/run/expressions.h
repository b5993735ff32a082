#pragma once
// The expressions of scripts as a run reads them: numbers as 32-bit floats, strings as
// bytes, variables as the sprite tracks hold them now.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "player/model/description.h"
#include "player/script/statements.h"

namespace pelo::player {

using ScriptValue = std::variant<float, std::string>;

// The variable of the track a path names, or of the calling track for none.
using VariableReader = std::function<std::optional<VariableValue>(const std::optional<TrackPath>& track, int32_t id)>;

ScriptValue Evaluate(const Expression& expression, const VariableReader& read);
// A number is true when it is not 0, a string when it is not empty.
bool IsTrue(const ScriptValue& value);
// A string read as a number: its leading number, 0 without one.
float AsNumber(const ScriptValue& value);
// What an action sends for a value: a float, or the string.
Literal ToLiteral(ScriptValue value);

}  // namespace pelo::player
