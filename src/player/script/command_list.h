#pragma once

#include <iosfwd>

namespace pelo::player {

// Every command the component knows, one line each: the code as a script writes it, the
// parameter signature ('-' when it has none) and the class's type code ('none' for 0).
void WriteCommandList(std::ostream& out);

}  // namespace pelo::player
