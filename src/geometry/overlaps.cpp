#include "geometry/overlaps.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace pelo {

namespace {

using platform::Rect;
using platform::Region;

// A box while the sweep is inside it. Its ends travel with it, so that testing it against
// another and dropping it once the sweep has passed its bottom read nothing else.
struct OpenBox {
  int16_t left;
  int16_t right;
  int16_t bottom;
  uint32_t id;
};

// A box that the sweep enters at its top.
struct Entering {
  int16_t top;
  int16_t left;
  int16_t right;
  int16_t bottom;
  uint32_t id;
  uint32_t set;
};

// A box spanning more columns than this is kept apart from the columns, in one list that
// every box entering after it looks through.
constexpr int32_t kWideColumns = 8;
constexpr int32_t kMostColumns = 4096;

// The open boxes of one set: in the columns of the plane they span, each found through
// the column where its left edge or the other box's lies, and the wide ones apart.
struct OpenBoxes {
  std::vector<std::vector<OpenBox>> columns;
  std::vector<uint64_t> occupied;  // one bit per column that holds a box
  std::vector<OpenBox> wide;

  void Reset(size_t count) {
    if (columns.size() < count) columns.resize(count);
    for (size_t c = 0; c < count; ++c) columns[c].clear();
    occupied.assign((count + 63) / 64, 0);
    wide.clear();
  }
};

// The buffers of a search, kept from one to the next on the same thread: a movie that
// collides its sprites at every frame allocates nothing once they have grown. What one
// exceptionally large search made them is given back after it (Trim).
struct Buffers {
  std::vector<Entering> entering;
  std::vector<Entering> sorting;
  OpenBoxes open[2];
  std::vector<uint32_t> pairFirst;  // the pairs in the order they are found
  std::vector<uint32_t> pairSecond;
  std::vector<uint32_t> pairsOfFirst;
  std::vector<uint32_t> pairsOfSecond;
  std::vector<uint32_t> firstBySecond;
  std::vector<uint32_t> cursor;
  std::vector<uint32_t> second;
  // A bit per pair of positions, once that is smaller than the pairs: a row of bits for
  // each first position, and one for each second position (transposed), so that the
  // box entering the sweep writes into its own row, whichever set it is of.
  std::vector<uint64_t> matrix;
  std::vector<uint64_t> transposed;

  static constexpr size_t kKeptBytes = size_t{4} << 20;

  template <class T>
  static void TrimOne(std::vector<T>& buffer) {
    if (buffer.capacity() * sizeof(T) > kKeptBytes) std::vector<T>().swap(buffer);
  }
  void Trim() {
    TrimOne(entering), TrimOne(sorting), TrimOne(pairFirst), TrimOne(pairSecond), TrimOne(pairsOfFirst);
    TrimOne(pairsOfSecond), TrimOne(firstBySecond), TrimOne(cursor), TrimOne(second), TrimOne(matrix);
    TrimOne(transposed);
    for (OpenBoxes& set : open) {
      TrimOne(set.wide);
      size_t held = 0;
      for (const std::vector<OpenBox>& column : set.columns) held += column.capacity() * sizeof(OpenBox);
      if (held > kKeptBytes) std::vector<std::vector<OpenBox>>().swap(set.columns);
    }
  }
};

thread_local Buffers buffers;

// Stable sort by top edge: two passes of a counting sort, a byte of the edge each.
void SortByTop(std::vector<Entering>& boxes, std::vector<Entering>& scratch) {
  scratch.resize(boxes.size());
  for (int shift : {0, 8}) {
    size_t starts[257] = {};
    auto digit = [shift](const Entering& box) {
      return ((static_cast<uint16_t>(box.top) ^ 0x8000u) >> shift) & 0xFFu;
    };
    for (const Entering& box : boxes) ++starts[digit(box) + 1];
    for (size_t d = 1; d <= 256; ++d) starts[d] += starts[d - 1];
    for (const Entering& box : boxes) scratch[starts[digit(box)]++] = box;
    boxes.swap(scratch);
  }
}

// Boxes of a pixman region, which lie in bands of equal top and bottom, sorted by left
// edge within a band.
struct Boxes {
  const pixman_box16_t* box = nullptr;
  size_t count = 0;
};

Boxes BoxesOf(const Region& region) {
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

// The bands of both regions, walked together from the top: each step leaves behind the
// band that ends first, so every band takes part in the comparisons until it is left.
// `spend` is asked for the boxes of each pair of bands compared; nothing once it refuses.
template <class Spend>
std::optional<bool> WalkBands(const Region& a, const Region& b, Spend spend) {
  if (platform::EmptyRgn(a) || platform::EmptyRgn(b)) return false;
  const Boxes first = BoxesOf(a);
  const Boxes second = BoxesOf(b);
  size_t i = 0, j = 0;
  size_t iEnd = BandEnd(first, 0), jEnd = BandEnd(second, 0);
  while (i < first.count && j < second.count) {
    if (!spend((iEnd - i) + (jEnd - j))) return std::nullopt;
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

// One sweep from the top of the plane down. A box enters at its top and is looked up
// against the open boxes of the other set; an open box whose bottom the sweep has
// reached is dropped as it is passed over. A pair of narrow boxes is found in the column
// of the later of their left edges only, so that boxes spanning several columns are
// paired once.
class Sweep {
 public:
  Sweep(std::span<const Rect> first, std::span<const Region* const> exactFirst, std::span<const Rect> second,
        std::span<const Region* const> exactSecond, size_t maxPairs, OverlapWork& work)
      : sets_{first, second},
        exact_{exactFirst, exactSecond},
        maxPairs_(maxPairs),
        work_(work),
        b_(buffers),
        exactShapes_(!exactFirst.empty() || !exactSecond.empty()) {}

  // False when the pairs or the work passed their bounds.
  bool Run() {
    Buffers& b = b_;
    b.pairFirst.clear();
    b.pairSecond.clear();
    b.pairsOfFirst.assign(sets_[0].size(), 0);
    b.pairsOfSecond.assign(sets_[1].size(), 0);
    if (!Enter()) return true;
    for (const Entering& box : b.entering) {
      if (!Meet(box)) return false;
      Open(box);
    }
    return true;
  }

  // The pairs are kept as bit matrices rather than a list once the list holds as many
  // pairs as a matrix has words: the list then takes half the room of the two matrices,
  // and setting bits from there on is quicker than growing and ordering the list.
  bool InMatrix() const { return inMatrix_; }
  size_t Pairs() const { return pairs_; }

 private:
  std::span<const Rect> sets_[2];
  std::span<const Region* const> exact_[2];
  size_t maxPairs_;
  OverlapWork& work_;
  Buffers& b_;  // this thread's
  uint64_t* matrix_ = nullptr;      // rows of the first set's positions
  uint64_t* transposed_ = nullptr;  // rows of the second set's
  int32_t minimum_ = 0;  // the plane's left edge, where column 0 starts
  int shift_ = 0;        // columns are 2^shift_ wide
  size_t columns_ = 1;
  uint64_t steps_ = 0;  // boxes compared since the work was last spent
  size_t pairs_ = 0;
  bool inMatrix_ = false;
  bool exactShapes_ = false;  // some box has a region that is not its whole shape

  int32_t ColumnOf(int32_t x) const { return (x - minimum_) >> shift_; }

  // The boxes in the order the sweep enters them, and columns about as wide as the boxes.
  bool Enter() {
    Buffers& b = b_;
    b.entering.clear();
    int32_t left = std::numeric_limits<int32_t>::max(), right = std::numeric_limits<int32_t>::min();
    uint64_t widths = 0;
    for (uint32_t set = 0; set < 2; ++set) {
      for (size_t i = 0; i < sets_[set].size(); ++i) {
        const Rect& rect = sets_[set][i];
        if (rect.bottom <= rect.top || rect.right <= rect.left) continue;  // empty, as EmptyRect has it, in line
        b.entering.push_back({rect.top, rect.left, rect.right, rect.bottom, static_cast<uint32_t>(i), set});
        left = std::min<int32_t>(left, rect.left);
        right = std::max<int32_t>(right, rect.right);
        widths += static_cast<uint64_t>(rect.right - rect.left);
      }
    }
    if (b.entering.empty()) return false;
    SortByTop(b.entering, b.sorting);
    minimum_ = left;
    const uint64_t meanWidth = std::max<uint64_t>(1, widths / b.entering.size());
    shift_ = std::bit_width(meanWidth - 1);
    while (((right - 1 - left) >> shift_) + 1 > kMostColumns) ++shift_;
    // Columns that would be more than a few stay one, where no pair needs a second look.
    if (((right - 1 - left) >> shift_) + 1 < 4) shift_ = 16;
    columns_ = static_cast<size_t>(((right - 1 - left) >> shift_) + 1);
    b.open[0].Reset(columns_);
    b.open[1].Reset(columns_);
    return true;
  }

  void Open(const Entering& box) {
    OpenBoxes& open = b_.open[box.set];
    const OpenBox kept{box.left, box.right, box.bottom, box.id};
    const int32_t c0 = ColumnOf(box.left), c1 = ColumnOf(box.right - 1);
    if (c1 - c0 >= kWideColumns) {
      open.wide.push_back(kept);
      return;
    }
    for (int32_t c = c0; c <= c1; ++c) {
      open.columns[static_cast<size_t>(c)].push_back(kept);
      open.occupied[static_cast<size_t>(c) / 64] |= uint64_t{1} << (c % 64);
    }
  }

  // Pairs the entering box with the open boxes of the other set it overlaps.
  bool Meet(const Entering& box) {
    OpenBoxes& other = b_.open[1 - box.set];
    if (!other.wide.empty() && !Pass(other.wide, box, -1)) return false;
    const int32_t c0 = ColumnOf(box.left), c1 = ColumnOf(box.right - 1);
    if (c1 - c0 < kWideColumns) {
      for (int32_t c = c0; c <= c1; ++c)
        if (!PassColumn(other, c, box)) return false;
    } else {
      // A wide box goes through the columns that hold anything, a word of them at a time.
      for (int32_t word = c0 / 64; word <= c1 / 64; ++word) {
        ++steps_;
        uint64_t bits = other.occupied[static_cast<size_t>(word)];
        while (bits) {
          const int32_t c = word * 64 + std::countr_zero(bits);
          bits &= bits - 1;
          if (c < c0 || c > c1) continue;
          if (!PassColumn(other, c, box)) return false;
        }
      }
    }
    return work_.Spend(std::exchange(steps_, 0));
  }

  bool PassColumn(OpenBoxes& other, int32_t c, const Entering& box) {
    std::vector<OpenBox>& column = other.columns[static_cast<size_t>(c)];
    if (column.empty()) return true;
    if (!Pass(column, box, c)) return false;
    if (column.empty()) other.occupied[static_cast<size_t>(c) / 64] &= ~(uint64_t{1} << (c % 64));
    return true;
  }

  // The boxes of one list against the entering box; `column` is the list's column, or -1
  // for the wide boxes, which are met once whatever columns they span.
  bool Pass(std::vector<OpenBox>& list, const Entering& box, int32_t column) {
    // With one column every pair is found in it.
    if (columns_ == 1) column = -1;
    if (inMatrix_ && !exactShapes_) return PassIntoRow(list, box, column);
    return WalkOpen(list, box, column, [&](const OpenBox& candidate) { return Found(box, candidate); });
  }

  // Pass once the pairs are in the matrix and every box is its whole shape: each pair is
  // a bit set in the entering box's row, and the pairs are counted once the list is done.
  bool PassIntoRow(std::vector<OpenBox>& list, const Entering& box, int32_t column) {
    uint64_t* row = box.set == 0 ? matrix_ + box.id * RowWords(1) : transposed_ + box.id * RowWords(0);
    size_t found = 0;
    WalkOpen(list, box, column, [&](const OpenBox& candidate) {
      row[candidate.id / 64] |= uint64_t{1} << (candidate.id % 64);
      ++found;
      return true;
    });
    pairs_ += found;
    return pairs_ <= maxPairs_;
  }

  // The open boxes of `list` against the entering box: those the sweep has passed are
  // dropped, and `meet` is told of each one that overlaps the box across (in `column`,
  // unless it is -1), until it answers false; whether it never did.
  template <class Meet>
  bool WalkOpen(std::vector<OpenBox>& list, const Entering& box, int32_t column, Meet&& meet) {
    const int16_t y = box.top, left = box.left, right = box.right;
    OpenBox* open = list.data();
    size_t size = list.size();
    steps_ += size;
    bool within = true;
    for (size_t k = 0; k < size;) {
      const OpenBox candidate = open[k];
      if (candidate.bottom <= y) {
        open[k] = open[--size];
        continue;
      }
      ++k;
      if (candidate.left < right && left < candidate.right &&
          (column < 0 || ColumnOf(std::max(candidate.left, left)) == column) && !meet(candidate)) {
        within = false;
        break;
      }
    }
    list.resize(size);
    return within;
  }

  // Words of a row of bits for the positions of one set.
  size_t RowWords(uint32_t set) const { return (sets_[set].size() + 63) / 64; }

  bool Found(const Entering& box, const OpenBox& open) {
    const uint32_t i = box.set == 0 ? box.id : open.id;
    const uint32_t j = box.set == 0 ? open.id : box.id;
    const Region* regionA = exact_[0].empty() ? nullptr : exact_[0][i];
    const Region* regionB = exact_[1].empty() ? nullptr : exact_[1][j];
    if (regionA || regionB) [[unlikely]] {
      const Region boxA(sets_[0][i]), boxB(sets_[1][j]);
      if (!work_.Spend(std::exchange(steps_, 0))) return false;
      std::optional<bool> overlap = RegionsOverlap(regionA ? *regionA : boxA, regionB ? *regionB : boxB, work_);
      if (!overlap) return false;
      if (!*overlap) return true;
    }
    Buffers& b = b_;
    if (pairs_ == maxPairs_) return false;
    ++pairs_;
    if (inMatrix_) {
      if (box.set == 0)
        matrix_[i * RowWords(1) + j / 64] |= uint64_t{1} << (j % 64);
      else
        transposed_[j * RowWords(0) + i / 64] |= uint64_t{1} << (i % 64);
      return true;
    }
    b.pairFirst.push_back(i);
    b.pairSecond.push_back(j);
    ++b.pairsOfFirst[i];
    ++b.pairsOfSecond[j];
    if (b.pairFirst.size() >= sets_[0].size() * RowWords(1)) IntoMatrix();
    return true;
  }

  void IntoMatrix() {
    Buffers& b = b_;
    const size_t words = RowWords(1);
    b.matrix.assign(sets_[0].size() * words, 0);
    b.transposed.assign(sets_[1].size() * RowWords(0), 0);
    for (size_t k = 0; k < b.pairFirst.size(); ++k)
      b.matrix[b.pairFirst[k] * words + b.pairSecond[k] / 64] |= uint64_t{1} << (b.pairSecond[k] % 64);
    b.pairFirst.clear();
    b.pairSecond.clear();
    matrix_ = b.matrix.data();
    transposed_ = b.transposed.data();
    inMatrix_ = true;
  }
};

// Turns a block of 64 rows of 64 bits about its diagonal: bit c of row r becomes bit r of
// row c, by swapping ever smaller blocks of bits.
void Transpose64(uint64_t rows[64]) {
  uint64_t mask = 0x00000000FFFFFFFFu;
  for (int width = 32; width != 0; width >>= 1, mask ^= mask << width) {
    for (int k = 0; k < 64; k = ((k | width) + 1) & ~width) {
      const uint64_t swapped = ((rows[k] >> width) ^ rows[k | width]) & mask;
      rows[k] ^= swapped << width;
      rows[k | width] ^= swapped;
    }
  }
}

// Each matrix takes the pairs of the other, block by block, so that both hold every
// pair: the rows of the first set then give its pairs in order and each row's count, and
// the rows of the second set give theirs.
void CompleteMatrices(size_t firstCount, size_t secondCount) {
  Buffers& b = buffers;
  const size_t firstWords = (firstCount + 63) / 64, secondWords = (secondCount + 63) / 64;
  uint64_t fromFirst[64], fromSecond[64];
  for (size_t bi = 0; bi < firstWords; ++bi) {
    const size_t rowsI = std::min<size_t>(64, firstCount - bi * 64);
    for (size_t bj = 0; bj < secondWords; ++bj) {
      const size_t rowsJ = std::min<size_t>(64, secondCount - bj * 64);
      for (size_t r = 0; r < 64; ++r) {
        fromFirst[r] = r < rowsI ? b.matrix[(bi * 64 + r) * secondWords + bj] : 0;
        fromSecond[r] = r < rowsJ ? b.transposed[(bj * 64 + r) * firstWords + bi] : 0;
      }
      Transpose64(fromFirst);
      Transpose64(fromSecond);
      for (size_t r = 0; r < rowsI; ++r) b.matrix[(bi * 64 + r) * secondWords + bj] |= fromSecond[r];
      for (size_t r = 0; r < rowsJ; ++r) b.transposed[(bj * 64 + r) * firstWords + bi] |= fromFirst[r];
    }
  }
}

// The matrix row by row: the pairs in the order of nested loops, and their counts.
void OrderMatrix(size_t firstCount, size_t secondCount, size_t pairs) {
  Buffers& b = buffers;
  CompleteMatrices(firstCount, secondCount);
  const size_t firstWords = (firstCount + 63) / 64, secondWords = (secondCount + 63) / 64;
  for (size_t j = 0; j < secondCount; ++j) {
    const uint64_t* row = b.transposed.data() + j * firstWords;
    uint32_t count = 0;
    for (size_t w = 0; w < firstWords; ++w) count += static_cast<uint32_t>(std::popcount(row[w]));
    b.pairsOfSecond[j] = count;
  }
  b.second.resize(pairs);
  uint32_t* out = b.second.data();
  const uint32_t* end = out + pairs;  // as many bits as pairs were found
  for (size_t i = 0; i < firstCount; ++i) {
    const uint64_t* row = b.matrix.data() + i * secondWords;
    const uint32_t* rowStart = out;
    for (size_t w = 0; w < secondWords; ++w) {
      for (uint64_t bits = row[w]; bits && out != end; bits &= bits - 1)
        *out++ = static_cast<uint32_t>(w * 64 + std::countr_zero(bits));
    }
    b.pairsOfFirst[i] = static_cast<uint32_t>(out - rowStart);
  }
  b.second.resize(static_cast<size_t>(out - b.second.data()));
}

// Into the order of nested loops, by two stable counting sorts: by the second position,
// then by the first. The pairs' first positions are then given by their counts alone.
void Order(size_t firstCount, size_t secondCount) {
  Buffers& b = buffers;
  const size_t pairs = b.pairFirst.size();
  b.cursor.resize(std::max(firstCount, secondCount));
  uint32_t start = 0;
  for (size_t j = 0; j < secondCount; ++j) b.cursor[j] = std::exchange(start, start + b.pairsOfSecond[j]);
  b.firstBySecond.resize(pairs);
  for (size_t k = 0; k < pairs; ++k) b.firstBySecond[b.cursor[b.pairSecond[k]]++] = b.pairFirst[k];
  start = 0;
  for (size_t i = 0; i < firstCount; ++i) b.cursor[i] = std::exchange(start, start + b.pairsOfFirst[i]);
  b.second.resize(pairs);
  size_t k = 0;
  for (size_t j = 0; j < secondCount; ++j) {
    for (uint32_t n = b.pairsOfSecond[j]; n > 0; --n) b.second[b.cursor[b.firstBySecond[k++]]++] = static_cast<uint32_t>(j);
  }
}

}  // namespace

std::optional<Overlaps> FindOverlaps(std::span<const Rect> first, std::span<const Region* const> exactFirst,
                                     std::span<const Rect> second, std::span<const Region* const> exactSecond,
                                     size_t maxPairs, OverlapWork& work) {
  Sweep sweep(first, exactFirst, second, exactSecond, maxPairs, work);
  if (!sweep.Run()) return std::nullopt;
  if (sweep.InMatrix())
    OrderMatrix(first.size(), second.size(), sweep.Pairs());
  else
    Order(first.size(), second.size());
  return Overlaps{buffers.pairsOfFirst, buffers.pairsOfSecond, buffers.second};
}

void TrimOverlapBuffers() { buffers.Trim(); }

std::optional<std::vector<OverlapPair>> FindOverlappingRectangles(std::span<const Rect> first,
                                                                  std::span<const Rect> second, size_t maxPairs) {
  OverlapWork work(std::numeric_limits<uint64_t>::max());
  std::optional<Overlaps> found = FindOverlaps(first, {}, second, {}, maxPairs, work);
  if (!found) return std::nullopt;
  std::vector<OverlapPair> pairs;
  pairs.reserve(found->second.size());
  size_t k = 0;
  for (uint32_t i = 0; i < found->pairsOfFirst.size(); ++i)
    for (uint32_t n = found->pairsOfFirst[i]; n > 0; --n) pairs.emplace_back(i, found->second[k++]);
  TrimOverlapBuffers();
  return pairs;
}

bool RegionsOverlap(const Region& a, const Region& b) {
  return *WalkBands(a, b, [](uint64_t) { return true; });
}

std::optional<bool> RegionsOverlap(const Region& a, const Region& b, OverlapWork& work) {
  return WalkBands(a, b, [&work](uint64_t boxes) { return work.Spend(boxes); });
}

}  // namespace pelo
