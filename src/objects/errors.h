#pragma once
// The error texts that several classes report, spelled once. A text that one class alone
// reports stays beside that class.

#include <string_view>

namespace pelo {

// A command would take its instance past its memory budget: it makes nothing more and
// leaves the object as it was.
constexpr std::string_view kNotEnoughMemory = "Not enough memory";
// An object parameter is missing or of a class the method cannot take.
constexpr std::string_view kInvalidObject = "Invalid object";
constexpr std::string_view kInvalidObjects = "Invalid objects";

}  // namespace pelo
