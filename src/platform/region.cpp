#include "pelo/platform/region.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#include "pelo/platform/big_endian.h"
#include "platform/heap.h"

namespace pelo::platform {

using Box = pixman_box16_t;

struct RegionAccess {
  static pixman_region16_t& Raw(Region& region) { return region.region_; }
};

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kMaxSizeField = 0xFFFF;
constexpr int16_t kTerminator = 0x7FFF;  // ends a scan line and the scan lines

// What pixman reads, and what it writes.
const pixman_region16_t* In(const Region& region) { return &region.Pixman(); }
pixman_region16_t* Out(Region& region) { return &RegionAccess::Raw(region); }

std::span<const Box> BoxesOf(const Region& region) {
  int count = 0;
  const Box* boxes = pixman_region_rectangles(In(region), &count);
  return {boxes, static_cast<size_t>(count)};
}

Rect RectOf(const Box& box) { return {box.y1, box.x1, box.y2, box.x2}; }

// pixman leaves the extents of an empty result where the operation ended; QuickDraw's
// empty region is at (0, 0, 0, 0) and every empty region equals every other.
void Canonicalize(pixman_region16_t& region) {
  if (pixman_region_not_empty(&region)) return;
  pixman_region_fini(&region);
  pixman_region_init(&region);
}

// The union of the boxes (which pixman sorts, merges and coalesces into bands).
std::optional<Region> RegionOfBoxes(std::vector<Box>& boxes) {
  Region region;
  if (boxes.size() > kMaxRegionRectangles) return std::nullopt;
  if (!pixman_region_init_rects(Out(region), boxes.data(), static_cast<int>(boxes.size()))) {
    pixman_region_fini(Out(region));  // whatever the failure left
    pixman_region_init(Out(region));
    return std::nullopt;
  }
  Canonicalize(*Out(region));
  return region;
}

// ---- bands ----

// The boxes of one band share their top and bottom.
class BandCursor {
 public:
  explicit BandCursor(std::span<const Box> boxes) : boxes_(boxes) { Load(); }
  bool Done() const { return start_ >= boxes_.size(); }
  int16_t Top() const { return boxes_[start_].y1; }
  int16_t Bottom() const { return boxes_[start_].y2; }
  std::span<const Box> Boxes() const { return boxes_.subspan(start_, end_ - start_); }
  size_t Remaining() const { return boxes_.size() - start_; }  // this band's boxes and all below
  void Next() {
    start_ = end_;
    Load();
  }

 private:
  std::span<const Box> boxes_;
  size_t start_ = 0;
  size_t end_ = 0;

  // The band ends at the first box with another top: galloping, then halving, so that
  // a wide band costs the logarithm of its width.
  void Load() {
    end_ = start_;
    if (Done()) return;
    int16_t top = boxes_[start_].y1;
    size_t inside = start_;  // known to be in the band
    size_t step = 1;
    while (inside + step < boxes_.size() && boxes_[inside + step].y1 == top) {
      inside += step;
      step *= 2;
    }
    size_t beyond = std::min(inside + step, boxes_.size());  // known past it, or the end
    while (beyond - inside > 1) {
      size_t middle = inside + (beyond - inside) / 2;
      (boxes_[middle].y1 == top ? inside : beyond) = middle;
    }
    end_ = beyond;
  }
};

// An upper bound on the rectangles of any set operation's result, and on the count it
// reaches on the way. Cut the plane into slabs at every band edge of either region:
// within a slab the result has at most as many rectangles as the two regions have
// there together. Stops counting once past the limit.
uint64_t SlabRectangleBound(const Region& a, const Region& b) {
  BandCursor first(BoxesOf(a));
  BandCursor second(BoxesOf(b));
  uint64_t bound = 0;
  int32_t y = std::numeric_limits<int32_t>::min();  // everything above is counted
  while (!first.Done() && !second.Done()) {
    int32_t top = std::min(std::max<int32_t>(y, first.Top()), std::max<int32_t>(y, second.Top()));
    bool inFirst = first.Top() <= top;
    bool inSecond = second.Top() <= top;
    int32_t bottom = std::min<int32_t>(inFirst ? first.Bottom() : first.Top(),
                                       inSecond ? second.Bottom() : second.Top());
    bound += (inFirst ? first.Boxes().size() : 0) + (inSecond ? second.Boxes().size() : 0);
    if (bound > kMaxRegionRectangles) return bound;
    y = bottom;
    if (inFirst && first.Bottom() == bottom) first.Next();
    if (inSecond && second.Bottom() == bottom) second.Next();
  }
  // Below the last band of one region, each band of the other is one slab.
  return bound + first.Remaining() + second.Remaining();
}

// The first box of [begin, end) for which `holds` is false, where it holds for a run at
// the start and no further: a binary search whose steps are conditional moves, since the
// place an operand lands among the bands is anyone's guess.
template <class Predicate>
const Box* FirstWhereNot(const Box* begin, const Box* end, Predicate holds) {
  size_t length = static_cast<size_t>(end - begin);
  if (length == 0) return begin;
  while (length > 1) {
    const size_t half = length / 2;
    begin = holds(begin[half]) ? begin + half : begin;
    length -= half;
  }
  return begin + (holds(*begin) ? 1 : 0);
}

// The slab bound of a region of n rectangles and one rectangle, found in the logarithm
// of n: every band counts once, as the region has it; a band that the rectangle's top
// or bottom edge cuts counts once more; and every slab across the rectangle's height
// counts the rectangle, at most one for each row and one for each band there or gap
// before it, and one more.
uint64_t RectangleSlabBound(std::span<const Box> boxes, const Box& rect) {
  // Bands go down the plane, so their tops and bottoms rise with the index.
  const Box* end = boxes.data() + boxes.size();
  const Box* first = FirstWhereNot(boxes.data(), end, [&](const Box& box) { return box.y2 <= rect.y1; });
  const Box* last = FirstWhereNot(first, end, [&](const Box& box) { return box.y1 < rect.y2; });
  uint64_t bound = boxes.size();
  if (first == last) return bound + 1;
  if (first->y1 < rect.y1) {
    const int16_t top = first->y1;
    bound += static_cast<uint64_t>(FirstWhereNot(first, last, [&](const Box& box) { return box.y1 == top; }) - first);
  }
  if ((last - 1)->y2 > rect.y2) {
    const int16_t top = (last - 1)->y1;
    bound += static_cast<uint64_t>(last - FirstWhereNot(first, last, [&](const Box& box) { return box.y1 < top; }));
  }
  return bound + std::min<uint64_t>(2 * static_cast<uint64_t>(last - first) + 1, uint64_t(rect.y2 - rect.y1));
}

// A region of at most this many rectangles combined with one rectangle takes pixman's own
// block of twice its size without a bound: the result has at most 4n + 1 rectangles
// (far within the limit), which pixman then reaches by at most 33 steps of 250 from 2n,
// a cost that stays within a few times the operation's, whatever the shapes.
constexpr size_t kSmallRegion = 4096;

// The room to make for a set operation's result, and more than the limit when the
// result could pass it. A small region and one rectangle take pixman's own block at
// once. Otherwise the slab bound: in the logarithm of the region's size for a region
// and one rectangle when the quick count fits within the block that pixman would make
// anyway (twice the larger operand) and within the limit, else band by band, so that
// neither the block made nor the operations refused change.
uint64_t ResultRoom(const Region& a, const Region& b) {
  const pixman_region16_t& first = a.Pixman();
  const pixman_region16_t& second = b.Pixman();
  const bool firstIsRect = !first.data, secondIsRect = !second.data;  // an empty region has data
  if (firstIsRect != secondIsRect) {
    const Region& region = firstIsRect ? b : a;
    const size_t count = region.RectangleCount();
    if (count <= kSmallRegion) return 2 * std::max<size_t>(count, 1);
    const Box& rect = firstIsRect ? first.extents : second.extents;
    const uint64_t quick = RectangleSlabBound(BoxesOf(region), rect);
    if (quick <= 2 * uint64_t{count} && quick <= kMaxRegionRectangles) return quick;
  }
  return SlabRectangleBound(a, b);
}

// Gives the region room for `capacity` rectangles, keeping the room it has when that
// is enough; what it held is gone either way. pixman keeps a region's rectangles in one
// block that it frees with free(): the header of pixman_region16_data_t (room, count),
// then the boxes, as pixman.h lays out. False, leaving the region as it was, when
// memory runs out.
bool Reserve(pixman_region16_t& region, size_t capacity) {
  if (region.data && static_cast<size_t>(region.data->size) >= capacity) return true;
  auto* data = static_cast<pixman_region16_data_t*>(
      std::malloc(sizeof(pixman_region16_data_t) + capacity * sizeof(Box)));
  if (!data) return false;
  data->size = static_cast<long>(capacity);
  data->numRects = 0;
  pixman_region_fini(&region);
  region.extents = {0, 0, 0, 0};
  region.data = data;
  return true;
}

// Runs a pixman set operation on `a` and `b` into `result`. pixman starts a result at
// twice its larger operand's rectangles and then grows it by a fixed 250 at a time,
// which copies the whole array at each step wherever realloc cannot grow in place:
// quadratic for large results. Given room for the bound from the start, it never grows;
// a small region with one rectangle may grow a few steps, and its failure to is
// memory running out like any other.
template <class Operation>
bool Produce(const Region& a, const Region& b, Region& result, Operation operation) {
  uint64_t room = ResultRoom(a, b);
  if (room > kMaxRegionRectangles) return false;
  // Never a block of no room: pixman takes those for its static ones and never frees them.
  size_t capacity = std::max<size_t>({room, 2 * std::max(a.RectangleCount(), b.RectangleCount()), 1});
  // pixman writes a result that is also an operand into a new block of its own size.
  Region separate;
  bool aliased = &result == &a || &result == &b;
  Region& target = aliased ? separate : result;
  if (!Reserve(*Out(target), capacity)) return false;
  if (!operation(Out(target))) {
    SetEmptyRgn(target);
    return false;
  }
  Canonicalize(*Out(target));
  if (aliased) result = std::move(separate);
  return true;
}

// ---- inversion points ----

// The sorted points of `a` and `b` that are in only one of them.
void SymmetricDifference(std::span<const int16_t> a, std::span<const int16_t> b, std::vector<int16_t>& out) {
  out.clear();
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      out.push_back(a[i++]);
    } else if (b[j] < a[i]) {
      out.push_back(b[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  out.insert(out.end(), a.begin() + static_cast<ptrdiff_t>(i), a.end());
  out.insert(out.end(), b.begin() + static_cast<ptrdiff_t>(j), b.end());
}

// Where a band's row of pixels turns on and off, left to right. pixman keeps the boxes
// of a band apart (touching ones are merged), so every edge is a change.
void EdgesOf(std::span<const Box> band, std::vector<int16_t>& edges) {
  edges.clear();
  for (const Box& box : band) edges.insert(edges.end(), {box.x1, box.x2});
}

// visit(v, points) for each scan line where the region changes, top to bottom, with all
// of its inversion points in increasing order (those at 32767 included).
template <class Visit>
void ForEachScanLine(const Region& region, Visit visit) {
  std::vector<int16_t> above, edges, changes;
  int32_t aboveBottom = std::numeric_limits<int32_t>::min();
  for (BandCursor band(BoxesOf(region)); !band.Done(); band.Next()) {
    if (band.Top() != aboveBottom && !above.empty()) {  // a gap: the row above ends
      visit(static_cast<int16_t>(aboveBottom), std::span<const int16_t>(above));
      above.clear();
    }
    EdgesOf(band.Boxes(), edges);
    SymmetricDifference(above, edges, changes);
    if (!changes.empty()) visit(band.Top(), std::span<const int16_t>(changes));
    std::swap(above, edges);
    aboveBottom = band.Bottom();
  }
  if (!above.empty()) visit(static_cast<int16_t>(aboveBottom), std::span<const int16_t>(above));
}

// Rebuilds the bands of a region from its scan lines. Each point toggles its row of
// pixels from there to the right; a row left on at the end runs to the plane's edge.
class ScanLineDecoder {
 public:
  // The next scan line, below those before it; points strictly increasing. False when
  // the region would have too many rectangles.
  bool AddScanLine(int16_t v, std::span<const int16_t> points) {
    if (started_ && !AddBand(lastV_, v)) return false;
    SymmetricDifference(row_, points, next_);
    std::swap(row_, next_);
    lastV_ = v;
    started_ = true;
    return true;
  }

  // The row still on after the last scan line runs to the plane's bottom.
  bool Finish() { return !started_ || AddBand(lastV_, kMaxCoordinate); }

  std::vector<Box>& Boxes() { return boxes_; }

 private:
  std::vector<int16_t> row_;  // where the current row of pixels toggles
  std::vector<int16_t> next_;
  std::vector<Box> boxes_;
  bool started_ = false;
  int16_t lastV_ = 0;

  bool AddBand(int32_t top, int32_t bottom) {
    if (top >= bottom) return true;
    for (size_t i = 0; i < row_.size(); i += 2) {
      int16_t left = row_[i];
      int16_t right = i + 1 < row_.size() ? row_[i + 1] : static_cast<int16_t>(kMaxCoordinate);
      if (left >= right) continue;
      if (boxes_.size() >= kMaxRegionRectangles) return false;
      boxes_.push_back({left, static_cast<int16_t>(top), right, static_cast<int16_t>(bottom)});
    }
    return true;
  }
};

// The region mirrored about the diagonal (h and v exchanged): its inversion points
// exchange their coordinates too.
std::optional<Region> Transposed(const Region& region) {
  std::vector<Point> points;  // already exchanged: v holds the old h
  ForEachScanLine(region, [&](int16_t v, std::span<const int16_t> row) {
    for (int16_t h : row) points.push_back({h, v});
  });
  std::sort(points.begin(), points.end(),
            [](Point a, Point b) { return a.v != b.v ? a.v < b.v : a.h < b.h; });
  ScanLineDecoder decoder;
  std::vector<int16_t> row;
  for (size_t start = 0; start < points.size();) {
    size_t end = start;
    row.clear();
    for (; end < points.size() && points[end].v == points[start].v; ++end) row.push_back(points[end].h);
    if (!decoder.AddScanLine(points[start].v, row)) return std::nullopt;
    start = end;
  }
  if (!decoder.Finish()) return std::nullopt;
  return RegionOfBoxes(decoder.Boxes());
}

// Every span of every band moved inward by `distance` at both ends (outward when
// negative), stopping at the plane's edges.
std::optional<Region> InsetRows(const Region& region, int32_t distance) {
  std::vector<Box> boxes;
  boxes.reserve(region.RectangleCount());
  for (BandCursor band(BoxesOf(region)); !band.Done(); band.Next()) {
    size_t bandStart = boxes.size();
    for (const Box& box : band.Boxes()) {
      int16_t left = PinToCoordinate(int64_t{box.x1} + distance);
      int16_t right = PinToCoordinate(int64_t{box.x2} - distance);
      if (left >= right) continue;
      if (boxes.size() > bandStart && boxes.back().x2 >= left) {  // grown into the span before
        boxes.back().x2 = std::max(boxes.back().x2, right);
        continue;
      }
      boxes.push_back({left, band.Top(), right, band.Bottom()});
    }
  }
  return RegionOfBoxes(boxes);
}

void AppendWord(std::vector<uint8_t>& data, int16_t word) {
  uint8_t bytes[2];
  StoreBigEndian16(bytes, static_cast<uint16_t>(word));
  data.insert(data.end(), bytes, bytes + 2);
}

}  // namespace

// ---- Region ----

Region::Region() { pixman_region_init(&region_); }

Region::Region(const Rect& rect) {
  if (EmptyRect(rect)) {
    pixman_region_init(&region_);
    return;
  }
  Box extents{rect.left, rect.top, rect.right, rect.bottom};
  pixman_region_init_with_extents(&region_, &extents);
}

Region::Region(const Region& other) {
  pixman_region_init(&region_);
  if (!pixman_region_copy(&region_, &other.region_)) {
    pixman_region_fini(&region_);
    throw std::bad_alloc();
  }
}

// Into the block this region has when it is large enough, as pixman copies.
Region& Region::operator=(const Region& other) {
  if (this != &other && !pixman_region_copy(&region_, &other.region_)) {
    pixman_region_fini(&region_);  // pixman's broken region
    pixman_region_init(&region_);
    throw std::bad_alloc();
  }
  return *this;
}

Region::Region(Region&& other) noexcept : region_(other.region_) { pixman_region_init(&other.region_); }

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) {
    pixman_region_fini(&region_);
    region_ = other.region_;  // pixman's data never points into the region itself
    pixman_region_init(&other.region_);
  }
  return *this;
}

Region::~Region() { pixman_region_fini(&region_); }

std::vector<Rect> Region::Rectangles() const {
  std::vector<Rect> rects;
  for (const Box& box : BoxesOf(*this)) rects.push_back(RectOf(box));
  return rects;
}

size_t Region::RectangleCount() const { return static_cast<size_t>(pixman_region_n_rects(&region_)); }

// pixman keeps a header and room for `size` boxes in one block; a region without one
// points at no block or at the library's shared empty record, whose size is 0.
uint64_t Region::HeapBytes() const {
  if (!region_.data || region_.data->size <= 0) return 0;
  return HeapBlockBytes(sizeof(pixman_region16_data_t) + static_cast<uint64_t>(region_.data->size) * sizeof(pixman_box16_t));
}

// ---- QuickDraw's region routines ----

void SetEmptyRgn(Region& region) { region = Region(); }

void RectRgn(Region& region, const Rect& rect) { region = Region(rect); }

bool EmptyRgn(const Region& region) { return !pixman_region_not_empty(In(region)); }

bool EqualRgn(const Region& a, const Region& b) {
  if (EmptyRgn(a) || EmptyRgn(b)) return EmptyRgn(a) == EmptyRgn(b);
  return pixman_region_equal(In(a), In(b));
}

bool PtInRgn(Point point, const Region& region) {
  return pixman_region_contains_point(In(region), point.h, point.v, nullptr);
}

Rect GetRegionBounds(const Region& region) {
  if (EmptyRgn(region)) return {};
  return RectOf(region.Pixman().extents);
}

bool SectRgn(const Region& a, const Region& b, Region& result) {
  return Produce(a, b, result, [&](pixman_region16_t* out) { return pixman_region_intersect(out, In(a), In(b)); });
}

bool UnionRgn(const Region& a, const Region& b, Region& result) {
  return Produce(a, b, result, [&](pixman_region16_t* out) { return pixman_region_union(out, In(a), In(b)); });
}

bool DiffRgn(const Region& a, const Region& b, Region& result) {
  return Produce(a, b, result, [&](pixman_region16_t* out) { return pixman_region_subtract(out, In(a), In(b)); });
}

bool XorRgn(const Region& a, const Region& b, Region& result) {
  Region onlyA, onlyB;
  return DiffRgn(a, b, onlyA) && DiffRgn(b, a, onlyB) && UnionRgn(onlyA, onlyB, result);
}

bool OffsetRgn(Region& region, int16_t dh, int16_t dv) {
  if (EmptyRgn(region) || (dh == 0 && dv == 0)) return true;
  const Box& extents = region.Pixman().extents;
  if (extents.x1 + dh >= kMinCoordinate && extents.x2 + dh <= kMaxCoordinate &&
      extents.y1 + dv >= kMinCoordinate && extents.y2 + dv <= kMaxCoordinate) {
    pixman_region_translate(Out(region), dh, dv);
    return true;
  }
  // Only what lands on the plane moves; pixman's own clipping can leave bands that
  // should have merged, so the part is cut out first.
  Rect staying{PinToCoordinate(kMinCoordinate - dv), PinToCoordinate(kMinCoordinate - dh),
               PinToCoordinate(kMaxCoordinate - dv), PinToCoordinate(kMaxCoordinate - dh)};
  Region moved;
  if (!SectRgn(region, Region(staying), moved)) return false;
  if (!EmptyRgn(moved)) pixman_region_translate(Out(moved), dh, dv);
  region = std::move(moved);
  return true;
}

bool InsetRgn(Region& region, int16_t dh, int16_t dv) {
  if (EmptyRgn(region) || (dh == 0 && dv == 0)) return true;
  std::optional<Region> rows;
  if (dh != 0) {
    rows = InsetRows(region, dh);
    if (!rows) return false;
  }
  if (dv == 0) {
    region = std::move(*rows);
    return true;
  }
  // Along columns: the same on the region mirrored about its diagonal.
  std::optional<Region> mirrored = Transposed(rows ? *rows : region);
  if (!mirrored) return false;
  std::optional<Region> columns = InsetRows(*mirrored, dv);
  if (!columns) return false;
  std::optional<Region> restored = Transposed(*columns);
  if (!restored) return false;
  region = std::move(*restored);
  return true;
}

bool MapRgn(Region& region, const Rect& source, const Rect& destination) {
  if (EmptyRgn(region)) return true;
  if (EmptyRect(source) || EmptyRect(destination)) {
    SetEmptyRgn(region);
    return true;
  }
  // The map is monotonic on each axis, so disjoint boxes stay disjoint and the mapped
  // boxes make up the mapped region.
  std::vector<Box> boxes;
  boxes.reserve(region.RectangleCount());
  for (const Box& box : BoxesOf(region)) {
    Rect mapped = RectOf(box);
    MapRect(mapped, source, destination);
    if (!EmptyRect(mapped)) boxes.push_back({mapped.left, mapped.top, mapped.right, mapped.bottom});
  }
  std::optional<Region> result = RegionOfBoxes(boxes);
  if (!result) return false;
  region = std::move(*result);
  return true;
}

// ---- flattened data ----

std::vector<uint8_t> RgnToHandle(const Region& region) {
  std::vector<uint8_t> data(kHeaderSize);
  Rect bounds = GetRegionBounds(region);
  StoreBigEndian16(&data[2], static_cast<uint16_t>(bounds.top));
  StoreBigEndian16(&data[4], static_cast<uint16_t>(bounds.left));
  StoreBigEndian16(&data[6], static_cast<uint16_t>(bounds.bottom));
  StoreBigEndian16(&data[8], static_cast<uint16_t>(bounds.right));
  if (region.RectangleCount() > 1) {
    // Each rectangle gives at most four points, and opens and closes at most two scan
    // lines (v and terminator each), and then the last terminator.
    data.reserve(kHeaderSize + 2 + region.RectangleCount() * (4 + 2 * 2) * sizeof(int16_t));
    ForEachScanLine(region, [&](int16_t v, std::span<const int16_t> points) {
      // Only the line that closes a region reaching the plane's bottom can sit at
      // 32767; it would read as the end, and no pixel lies below it.
      if (v == kTerminator) return;
      AppendWord(data, v);
      for (int16_t h : points)
        if (h != kTerminator) AppendWord(data, h);
      AppendWord(data, kTerminator);
    });
    AppendWord(data, kTerminator);
  }
  StoreBigEndian16(&data[0], static_cast<uint16_t>(std::min(data.size(), kMaxSizeField)));
  return data;
}

std::optional<Region> HandleToRgn(std::span<const uint8_t> data, RegionDataError* error) {
  RegionDataError unused;
  RegionDataError& failure = error ? *error : unused;
  failure = RegionDataError::kNone;
  auto fail = [&](RegionDataError why) {
    failure = why;
    return std::optional<Region>();
  };

  if (data.size() < kHeaderSize) return fail(RegionDataError::kTooShort);
  if (LoadBigEndian16(data.data()) != std::min(data.size(), kMaxSizeField))
    return fail(RegionDataError::kSizeMismatch);
  auto wordAt = [&](size_t offset) { return static_cast<int16_t>(LoadBigEndian16(data.data() + offset)); };
  Rect bounds{wordAt(2), wordAt(4), wordAt(6), wordAt(8)};
  if (data.size() == kHeaderSize) {
    if (bounds == Rect{}) return Region();
    if (EmptyRect(bounds)) return fail(RegionDataError::kBadBounds);
    return Region(bounds);
  }

  ScanLineDecoder decoder;
  std::vector<int16_t> points;
  size_t offset = kHeaderSize;
  auto readWord = [&](int16_t& word) {
    if (data.size() - offset < 2) return false;
    word = wordAt(offset);
    offset += 2;
    return true;
  };
  bool firstLine = true;
  int16_t lastV = 0;
  for (;;) {
    int16_t v;
    if (!readWord(v)) return fail(RegionDataError::kMissingTerminator);
    if (v == kTerminator) break;
    if (!firstLine && v <= lastV) return fail(RegionDataError::kScanLinesOutOfOrder);
    points.clear();
    for (;;) {
      int16_t h;
      if (!readWord(h)) return fail(RegionDataError::kMissingTerminator);
      if (h == kTerminator) break;
      if (!points.empty() && h <= points.back()) return fail(RegionDataError::kInversionPointsOutOfOrder);
      points.push_back(h);
    }
    if (points.empty()) return fail(RegionDataError::kEmptyScanLine);
    if (!decoder.AddScanLine(v, points)) return fail(RegionDataError::kTooManyRectangles);
    firstLine = false;
    lastV = v;
  }
  if (offset != data.size()) return fail(RegionDataError::kTrailingData);
  if (!decoder.Finish()) return fail(RegionDataError::kTooManyRectangles);

  std::optional<Region> region = RegionOfBoxes(decoder.Boxes());
  if (!region) return fail(RegionDataError::kOutOfMemory);
  if (GetRegionBounds(*region) != bounds) return fail(RegionDataError::kBoundsMismatch);
  // Scan lines describe each region one way only; any other data for the same pixels
  // (a rectangle as scan lines, points that cancel at the plane's edge) is refused, so
  // that what is read is what will be written.
  std::vector<uint8_t> rewritten = RgnToHandle(*region);
  if (!std::equal(rewritten.begin(), rewritten.end(), data.begin(), data.end()))
    return fail(RegionDataError::kNotCanonical);
  return region;
}

}  // namespace pelo::platform
