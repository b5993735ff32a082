#pragma once
// Which items of a list a run of "remove the first item equal to this one" takes away:
// for each wanted object in order, the first item not taken yet whose Compare against it
// is 0. The answer is the same as that of the plain procedure, found without a scan of
// the list per wanted object: numbers, texts and lists are indexed by what their Compare
// looks at; items of other classes are searched one by one among their own class.

#include <span>
#include <vector>

#include "objects/object_sequence.h"

namespace pelo {

// One flag per item: whether some wanted object takes it.
std::vector<bool> FindFirstEqualItems(std::span<const Item> items, std::span<const Item> wanted);

}  // namespace pelo
