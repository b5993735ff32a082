#pragma once
// Which shapes overlap, found without building their intersections: between two sets of
// rectangles, every overlapping pair in time proportional to the rectangles and the pairs
// (up to a logarithm); between two regions, whether they share a pixel in time
// proportional to their rectangles.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/quickdraw.h"
#include "platform/region.h"

namespace pelo {

// A pair of positions, one in each set.
using OverlapPair = std::pair<uint32_t, uint32_t>;

// Every pair (i, j) of a rectangle of `first` and one of `second` that have a pixel in
// common, ordered by i and then by j, as two nested loops would find them. Empty
// rectangles overlap nothing. Nothing when there are more than maxPairs pairs: their
// number, not the sets' sizes, is what can grow beyond any bound.
std::optional<std::vector<OverlapPair>> FindOverlappingRectangles(std::span<const platform::Rect> first,
                                                                  std::span<const platform::Rect> second,
                                                                  size_t maxPairs);

// Whether the two regions have a pixel in common: whether their intersection is not empty,
// also where the intersection would hold more rectangles than a region may.
bool RegionsOverlap(const platform::Region& a, const platform::Region& b);

}  // namespace pelo
