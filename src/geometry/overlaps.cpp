#include "geometry/overlaps.h"

#include <algorithm>
#include <set>

namespace pelo {

namespace {

using platform::Rect;

// The rectangles of one set that the sweep is inside of, found by their horizontal extent
// in leaves (the spans between neighbouring distinct edges). A rectangle overlapping the
// span [lo, hi) either covers leaf lo, or starts inside (lo, hi). Those covering a leaf
// are kept in a segment tree, each in the few nodes that make up its span, so that the
// nodes above the leaf hold each such rectangle once; those starting inside are kept in
// the order of their first leaf. A rectangle left behind is dropped from the tree's nodes
// the next time a search passes it.
class ActiveRectangles {
 public:
  ActiveRectangles(size_t count, size_t leaves) : active_(count, false) {
    while (width_ < leaves) width_ *= 2;
    nodes_.resize(2 * width_);
  }

  void Insert(uint32_t id, uint32_t lo, uint32_t hi) {
    active_[id] = true;
    starts_.emplace(lo, id);
    for (size_t left = lo + width_, right = hi + width_; left < right; left /= 2, right /= 2) {
      if (left & 1) nodes_[left++].push_back(id);
      if (right & 1) nodes_[--right].push_back(id);
    }
  }

  void Remove(uint32_t id, uint32_t lo) {
    active_[id] = false;
    starts_.erase({lo, id});
  }

  // Calls found(id) for each rectangle overlapping [lo, hi) until it returns false.
  template <class Found>
  bool ForEachOverlapping(uint32_t lo, uint32_t hi, Found found) {
    for (size_t node = lo + width_; node >= 1; node /= 2) {
      std::vector<uint32_t>& ids = nodes_[node];
      for (size_t i = 0; i < ids.size();) {
        if (!active_[ids[i]]) {
          ids[i] = ids.back();
          ids.pop_back();
          continue;
        }
        if (!found(ids[i])) return false;
        ++i;
      }
    }
    for (auto start = starts_.lower_bound({lo + 1, 0}); start != starts_.end() && start->first < hi; ++start)
      if (!found(start->second)) return false;
    return true;
  }

 private:
  std::vector<bool> active_;
  size_t width_ = 1;  // leaves of the tree, a power of two
  std::vector<std::vector<uint32_t>> nodes_;
  std::set<std::pair<uint32_t, uint32_t>> starts_;  // (first leaf, id)
};

struct SweepEvent {
  int16_t y;
  bool entering;  // at a top edge; leaving is at a bottom edge
  uint8_t set;
  uint32_t id;
};

// Boxes of a pixman region, which lie in bands of equal top and bottom, sorted by left
// edge within a band.
struct Boxes {
  const pixman_box16_t* box = nullptr;
  size_t count = 0;
};

Boxes BoxesOf(const platform::Region& region) {
  int count = 0;
  const pixman_box16_t* boxes = pixman_region_rectangles(&region.Pixman(), &count);
  return {boxes, count > 0 ? static_cast<size_t>(count) : 0};
}

size_t BandEnd(const Boxes& boxes, size_t start) {
  size_t end = start + 1;
  while (end < boxes.count && boxes.box[end].y1 == boxes.box[start].y1) ++end;
  return end;
}

// Whether two bands, each of disjoint boxes sorted from left to right, share a column:
// each box of the shorter band is looked up in the longer one.
bool BandsShareColumn(const pixman_box16_t* a, size_t aCount, const pixman_box16_t* b, size_t bCount) {
  if (aCount > bCount) return BandsShareColumn(b, bCount, a, aCount);
  for (size_t i = 0; i < aCount; ++i) {
    const pixman_box16_t* past =
        std::upper_bound(b, b + bCount, a[i].x1, [](int16_t x, const pixman_box16_t& box) { return x < box.x2; });
    if (past != b + bCount && past->x1 < a[i].x2) return true;
  }
  return false;
}

// Stable counting sort of `from` into `to` by a position below `count`.
template <class Position>
void SortByPosition(const std::vector<OverlapPair>& from, std::vector<OverlapPair>& to, size_t count,
                    Position position) {
  std::vector<size_t> starts(count + 1, 0);
  for (const OverlapPair& pair : from) ++starts[position(pair) + 1];
  for (size_t i = 1; i <= count; ++i) starts[i] += starts[i - 1];
  for (const OverlapPair& pair : from) to[starts[position(pair)]++] = pair;
}

}  // namespace

std::optional<std::vector<OverlapPair>> FindOverlappingRectangles(std::span<const Rect> first,
                                                                  std::span<const Rect> second, size_t maxPairs) {
  const std::span<const Rect> sets[2] = {first, second};
  std::vector<int16_t> edges;
  std::vector<SweepEvent> events;
  for (uint8_t set = 0; set < 2; ++set) {
    for (size_t i = 0; i < sets[set].size(); ++i) {
      const Rect& rect = sets[set][i];
      if (platform::EmptyRect(rect)) continue;
      edges.push_back(rect.left);
      edges.push_back(rect.right);
      events.push_back({rect.top, true, set, static_cast<uint32_t>(i)});
      events.push_back({rect.bottom, false, set, static_cast<uint32_t>(i)});
    }
  }
  std::vector<OverlapPair> pairs;
  if (events.empty()) return pairs;
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  auto leafOf = [&edges](int16_t x) {
    return static_cast<uint32_t>(std::lower_bound(edges.begin(), edges.end(), x) - edges.begin());
  };
  // Rectangles are half open: one that ends where another begins does not reach it, so
  // at each height the rectangles ending there leave before those starting there enter.
  std::sort(events.begin(), events.end(), [](const SweepEvent& a, const SweepEvent& b) {
    return a.y != b.y ? a.y < b.y : a.entering < b.entering;
  });
  ActiveRectangles active[2] = {ActiveRectangles(first.size(), edges.size() - 1),
                                ActiveRectangles(second.size(), edges.size() - 1)};
  bool withinLimit = true;
  for (const SweepEvent& event : events) {
    const Rect& rect = sets[event.set][event.id];
    const uint32_t lo = leafOf(rect.left);
    if (!event.entering) {
      active[event.set].Remove(event.id, lo);
      continue;
    }
    const uint32_t hi = leafOf(rect.right);
    // Each pair is found once: by whichever of its two enters second.
    withinLimit = active[1 - event.set].ForEachOverlapping(lo, hi, [&](uint32_t other) {
      if (pairs.size() == maxPairs) return false;
      pairs.push_back(event.set == 0 ? OverlapPair{event.id, other} : OverlapPair{other, event.id});
      return true;
    });
    if (!withinLimit) return std::nullopt;
    active[event.set].Insert(event.id, lo, hi);
  }
  // Into the order of nested loops: by the second position, then stably by the first,
  // each a counting sort, so that ordering costs no more than finding.
  std::vector<OverlapPair> ordered(pairs.size());
  SortByPosition(pairs, ordered, second.size(), [](const OverlapPair& pair) { return pair.second; });
  SortByPosition(ordered, pairs, first.size(), [](const OverlapPair& pair) { return pair.first; });
  return pairs;
}

bool RegionsOverlap(const platform::Region& a, const platform::Region& b) {
  const Boxes first = BoxesOf(a);
  const Boxes second = BoxesOf(b);
  if (platform::EmptyRgn(a) || platform::EmptyRgn(b)) return false;
  // The bands of both, walked together from the top: each step leaves behind the band
  // that ends first, so every band takes part in the comparisons until it is left.
  size_t i = 0, j = 0;
  size_t iEnd = BandEnd(first, 0), jEnd = BandEnd(second, 0);
  while (i < first.count && j < second.count) {
    const pixman_box16_t& bandA = first.box[i];
    const pixman_box16_t& bandB = second.box[j];
    const bool aEndsFirst = bandA.y2 <= bandB.y2;
    const bool bEndsFirst = bandB.y2 <= bandA.y2;
    if (bandA.y1 < bandB.y2 && bandB.y1 < bandA.y2 &&
        BandsShareColumn(first.box + i, iEnd - i, second.box + j, jEnd - j))
      return true;
    if (aEndsFirst) {
      i = iEnd;
      if (i < first.count) iEnd = BandEnd(first, i);
    }
    if (bEndsFirst) {
      j = jEnd;
      if (j < second.count) jEnd = BandEnd(second, j);
    }
  }
  return false;
}

}  // namespace pelo
