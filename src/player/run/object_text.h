#pragma once
// An object as `show object` prints it.

#include <cstddef>
#include <string>

#include "classes/inspection.h"

namespace pelo::player {

// The most a value prints; what passes it is cut, with "..." after it.
constexpr size_t kMaxObjectTextBytes = size_t{1} << 20;

// Numbers in their shortest form, texts quoted (one on its own with selection=START,END
// after it), [ITEM, ...], {"KEY": ITEM, ...}, Rectangle(L,T,R,B), Point(X,Y),
// Region(L,T,R,B ...), a date as YYYY-MM-DD HH:MM:SS (" UTC" after it when it keeps
// UTC), and other classes as Type(Field=VALUE, ...).
std::string FormatObject(const inspection::ObjectView& view);

}  // namespace pelo::player
