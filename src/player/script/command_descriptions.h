#pragma once
// What each command does, in one line, for the command reference.

#include <string_view>
#include <vector>

namespace pelo::player {

// The line of a command, by its code as scripts write it (FormatCommandCode), or by
// W?01 to W?09 for the nine commands that every class answers; empty for none.
std::string_view CommandDescription(std::string_view code);
// Every code that has a line, in the order of the table.
std::vector<std::string_view> DescribedCodes();

}  // namespace pelo::player
