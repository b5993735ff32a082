#pragma once
// Which shapes overlap, found without building their intersections: between two sets of
// boxes, every overlapping pair in time proportional to the boxes and the pairs where
// the boxes spread over the plane; between two regions, whether they share a pixel in
// time proportional to their rectangles. Both are bounded by one budget of work, counted
// in boxes compared, so that no search runs on beyond it, however its shapes are laid.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pelo/platform/quickdraw.h"
#include "pelo/platform/region.h"

namespace pelo {

// The work one search may do, in boxes compared: each box the sweep tests against
// another (or passes over to drop it), and each rectangle of a region that comparing two
// regions walks. Once it has run out it stays out.
class OverlapWork {
 public:
  explicit OverlapWork(uint64_t boxes) : remaining_(boxes) {}
  bool Spend(uint64_t boxes) {
    if (boxes > remaining_) {
      remaining_ = 0;
      exhausted_ = true;
    }
    if (exhausted_) return false;
    remaining_ -= boxes;
    return true;
  }
  bool Exhausted() const { return exhausted_; }

 private:
  uint64_t remaining_;
  bool exhausted_ = false;
};

// What a search found, in the order of two nested loops (by the first position, then by
// the second): how many pairs each position of either set is in, and the second
// position of every pair. The views last until the next search on the same thread,
// which reuses their buffers.
struct Overlaps {
  std::span<const uint32_t> pairsOfFirst;
  std::span<const uint32_t> pairsOfSecond;
  std::span<const uint32_t> second;
};

// Every pair of a box of `first` and one of `second` that have a pixel in common, where
// `exactFirst` and `exactSecond` (empty, or one entry per box) name the region of a box
// that is not its whole shape: such a pair counts only when the regions share a pixel.
// Empty boxes overlap nothing. Nothing when there are more than maxPairs pairs (their
// number, not the sets' sizes, is what can grow beyond any bound) or when the work runs
// out.
std::optional<Overlaps> FindOverlaps(std::span<const platform::Rect> first,
                                     std::span<const platform::Region* const> exactFirst,
                                     std::span<const platform::Rect> second,
                                     std::span<const platform::Region* const> exactSecond, size_t maxPairs,
                                     OverlapWork& work);

// Gives back what an exceptionally large search made the buffers that searches keep for
// the next one; called once a search's views are no longer needed.
void TrimOverlapBuffers();

// A pair of positions, one in each set.
using OverlapPair = std::pair<uint32_t, uint32_t>;

// The pairs of FindOverlaps for boxes that are their whole shapes, as a list, without a
// bound on the work.
std::optional<std::vector<OverlapPair>> FindOverlappingRectangles(std::span<const platform::Rect> first,
                                                                  std::span<const platform::Rect> second,
                                                                  size_t maxPairs);

// Whether the two regions have a pixel in common: whether their intersection is not empty,
// also where the intersection would hold more rectangles than a region may. The second
// form spends the rectangles it walks from `work` and gives nothing once it runs out.
bool RegionsOverlap(const platform::Region& a, const platform::Region& b);
std::optional<bool> RegionsOverlap(const platform::Region& a, const platform::Region& b, OverlapWork& work);

}  // namespace pelo
