/*
 * Classifies bytes as members or non-members of a set, 64 at a time, and reads from the resulting
 * bit masks where runs of non-members start and end. The counting and searching loops exist once
 * as templates; each path supplies a lanes type that turns a block into a mask, and its entry
 * functions are gathered in a ScanFunctions table. The public functions go through the table for
 * the fastest path, picked once from what the processor supports. The boundary functions settle
 * what they can from one mask and fall back to the long searches. RunCheckpoints keeps running
 * counts, so that later queries need not count from the start again.
 */
#include "collections/text_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELO_SCAN_X86 1
// The vector paths are compiled for their instruction sets whatever the build's target,
// and only run where the processor reports them.
#define PELO_TARGET_SSSE3 __attribute__((target("ssse3,popcnt")))
#define PELO_TARGET_AVX2 __attribute__((target("avx2,popcnt")))
#endif

namespace pelo {

// Stores the set twice: as a flag per byte for single lookups, and as bit rows for the shuffles.
// The low nibble picks the row, the high nibble the bit, and bytes from 0x80 up have rows of their
// own because a row has only 8 bits. For example 0x20 sets bit 2 of lowRows_[0], and 0xE9 sets bit
// 6 of highRows_[9].
ByteSet::ByteSet(const std::bitset<256>& members) {
  for (int byte = 0; byte < 256; ++byte) {
    if (!members.test(static_cast<size_t>(byte))) continue;
    table_[byte] = true;
    const int high = byte >> 4;
    (high < 8 ? lowRows_ : highRows_)[byte & 0x0F] |= static_cast<uint8_t>(1u << (high & 7));
  }
}

namespace {

// Every path classifies blocks of 64 bytes into a mask: bit i for byte i.
constexpr size_t kBlock = 64;

// The lowest `count` bits set: LowBits(3) is 7. A full block is handled apart because shifting a
// 64-bit value by 64 is undefined.
constexpr uint64_t LowBits(size_t count) { return count >= kBlock ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// The drivers below are written once over a Lanes type that classifies one block, and are
// inlined into each path's entry functions, so that each path's copy is compiled for the
// path's instruction set.

// Fewer than 64 bytes, classified from a copy so that nothing after them is read.
template <class Lanes>
[[gnu::always_inline]] inline uint64_t PartialMemberMask(const Lanes& lanes, const uint8_t* bytes, size_t count) {
  // The copy holds one block, so `count` must not exceed 64. The zero padding is classified too
  // and would count as members if the set holds byte 0, hence the final mask.
  alignas(kBlock) uint8_t block[kBlock] = {};
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (count > 0) std::memcpy(block, bytes, count);
  return lanes.MemberMask(block) & LowBits(count);
}

// Counts the runs that start within the bytes, and the non-members in them. A run already open
// before the first byte is announced by `afterRun`: its bytes here are tallied, but it is not
// counted as a new run.
template <class Lanes>
[[gnu::always_inline]] inline RunTally CountRunsWith(const Lanes& lanes, const uint8_t* bytes, size_t size,
                                                     bool afterRun) {
  RunTally tally;
  uint64_t carry = afterRun ? 1 : 0;  // bit 0: the byte before the block is a non-member
  size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    const uint64_t nonMembers = ~lanes.MemberMask(bytes + i);
    // A run starts at a non-member whose preceding byte is a member. With a space as the only
    // member, "ab cd" gives non-members at bits 0, 1, 3 and 4; shifted up they are 1, 2, 4 and 5,
    // which leaves starts at 0 and 3. With a carry of 1, bit 0 drops out and one start remains.
    const uint64_t starts = nonMembers & ~((nonMembers << 1) | carry);
    tally.runs += std::popcount(starts);
    tally.bytesInRuns += std::popcount(nonMembers);
    // The block's last byte decides whether a run goes on into the next block; without this a run
    // crossing the edge would be counted twice.
    carry = nonMembers >> 63;
  }
  if (i < size) {
    const size_t count = size - i;
    // Inverting the mask also turns the unused high bits into non-members, so they have to be cut
    // off again.
    const uint64_t nonMembers = ~PartialMemberMask(lanes, bytes + i, count) & LowBits(count);
    const uint64_t starts = nonMembers & ~((nonMembers << 1) | carry);
    tally.runs += std::popcount(starts);
    tally.bytesInRuns += std::popcount(nonMembers);
  }
  return tally;
}

// Index of the first byte at or after `from` that is a member, or a non-member when `member` is
// false; `size` when there is none, also when `from` is already at the end.
template <class Lanes>
[[gnu::always_inline]] inline size_t FindNextWith(const Lanes& lanes, const uint8_t* bytes, size_t size, size_t from,
                                                  bool member) {
  // Exclusive-or with all ones turns the member mask into a non-member mask, so one loop serves
  // both searches.
  const uint64_t flip = member ? 0 : ~uint64_t{0};
  size_t i = from;
  for (; i + kBlock <= size; i += kBlock) {
    const uint64_t hits = lanes.MemberMask(bytes + i) ^ flip;
    if (hits != 0) return i + static_cast<size_t>(std::countr_zero(hits));
  }
  if (i < size) {
    const size_t count = size - i;
    // The trim comes after the flip, since flipping sets the bits beyond `count` and they would
    // pass for hits past the end.
    const uint64_t hits = (PartialMemberMask(lanes, bytes + i, count) ^ flip) & LowBits(count);
    if (hits != 0) return i + static_cast<size_t>(std::countr_zero(hits));
  }
  return size;
}

// Index of the last matching byte strictly before `before`, walking back in whole blocks that end
// at `end`. From 70, the first block covers 6 to 69 and the remainder 0 to 5. The answer for no
// match is kNotFound, because 0 is a valid index.
template <class Lanes>
[[gnu::always_inline]] inline size_t FindPreviousWith(const Lanes& lanes, const uint8_t* bytes, size_t before,
                                                      bool member) {
  const uint64_t flip = member ? 0 : ~uint64_t{0};
  size_t end = before;
  for (; end >= kBlock; end -= kBlock) {
    const uint64_t hits = lanes.MemberMask(bytes + end - kBlock) ^ flip;
    // Bit 63 stands for the byte at end - 1, so each leading zero moves the answer one byte
    // further back.
    if (hits != 0) return end - 1 - static_cast<size_t>(std::countl_zero(hits));
  }
  if (end > 0) {
    const uint64_t hits = (PartialMemberMask(lanes, bytes, end) ^ flip) & LowBits(end);
    // The remainder starts at index 0, so here a bit's number is the byte's index itself.
    if (hits != 0) return kBlock - 1 - static_cast<size_t>(std::countl_zero(hits));
  }
  return kNotFound;
}

// The portable path: one table lookup per byte, gathered into the block's mask without
// branches.
struct PortableLanes {
  // Keeps a reference, so the set must outlive the lanes; the entry functions build them for a
  // single call.
  explicit PortableLanes(const ByteSet& set) : set(set) {}
  uint64_t MemberMask(const uint8_t* bytes) const {
    uint64_t mask = 0;
    for (size_t i = 0; i < kBlock; ++i) mask |= static_cast<uint64_t>(set.Contains(bytes[i])) << i;
    return mask;
  }
  const ByteSet& set;
};

// A block of up to 64 bytes, classified in place when it is whole.
template <class Lanes>
[[gnu::always_inline]] inline uint64_t BlockMemberMask(const Lanes& lanes, const uint8_t* bytes, size_t count) {
  return count == kBlock ? lanes.MemberMask(bytes) : PartialMemberMask(lanes, bytes, count);
}

uint64_t MemberMaskPortable(const uint8_t* bytes, size_t count, const ByteSet& set) {
  return BlockMemberMask(PortableLanes(set), bytes, count);
}
RunTally CountRunsPortable(const uint8_t* bytes, size_t size, const ByteSet& set, bool afterRun) {
  return CountRunsWith(PortableLanes(set), bytes, size, afterRun);
}
size_t FindNextPortable(const uint8_t* bytes, size_t size, const ByteSet& set, size_t from, bool member) {
  return FindNextWith(PortableLanes(set), bytes, size, from, member);
}
size_t FindPreviousPortable(const uint8_t* bytes, const ByteSet& set, size_t before, bool member) {
  return FindPreviousWith(PortableLanes(set), bytes, before, member);
}

constexpr ScanFunctions kPortableScans{&MemberMaskPortable, &CountRunsPortable, &FindNextPortable,
                                       &FindPreviousPortable};

#ifdef PELO_SCAN_X86

// Membership of 16 (or 32) bytes at once. A byte's row is looked up by its low nibble in
// the low table when its top bit is clear (a shuffle gives 0 for an index with the top bit
// set) and in the high table when it is set (the index with its top bit flipped); the bit
// for its high nibble picks the member flag out of the row.
struct SSSE3Lanes {
  // The two row tables, and for each high nibble its bit within a row. The pattern repeats after 8
  // entries because nibbles 8 to 15 use the same bits in the high table; -128 is 0x80 written as a
  // signed byte.
  __m128i lowRows, highRows, bitOfHighNibble;

  // These are aligned loads, so both row tables of the set must lie on 16-byte boundaries.
  PELO_TARGET_SSSE3 explicit SSSE3Lanes(const ByteSet& set)
      : lowRows(_mm_load_si128(reinterpret_cast<const __m128i*>(set.LowRows()))),
        highRows(_mm_load_si128(reinterpret_cast<const __m128i*>(set.HighRows()))),
        bitOfHighNibble(_mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}

  // For 0xE9 the low table yields 0; flipped to 0x69 it picks row 9 of the high table, and its
  // high nibble 14 selects the value 64, the bit the ByteSet constructor set for that byte.
  PELO_TARGET_SSSE3 uint64_t Members16(const uint8_t* bytes) const {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i rows = _mm_or_si128(_mm_shuffle_epi8(lowRows, v),
                                      _mm_shuffle_epi8(highRows, _mm_xor_si128(v, _mm_set1_epi8(-128))));
    // There is no shift for single bytes, so the 16-bit shift drags in bits from the neighbouring
    // byte; the mask removes them.
    const __m128i highNibbles = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
    const __m128i bit = _mm_shuffle_epi8(bitOfHighNibble, highNibbles);
    // Comparing with the bit itself gives 0xFF for a member, whose top bit movemask then collects.
    const __m128i member = _mm_cmpeq_epi8(_mm_and_si128(rows, bit), bit);
    return static_cast<uint16_t>(_mm_movemask_epi8(member));
  }
  PELO_TARGET_SSSE3 uint64_t MemberMask(const uint8_t* bytes) const {
    return Members16(bytes) | Members16(bytes + 16) << 16 | Members16(bytes + 32) << 32 | Members16(bytes + 48) << 48;
  }
};

PELO_TARGET_SSSE3 uint64_t MemberMaskSSSE3(const uint8_t* bytes, size_t count, const ByteSet& set) {
  const SSSE3Lanes lanes(set);
  return BlockMemberMask(lanes, bytes, count);
}
PELO_TARGET_SSSE3 RunTally CountRunsSSSE3(const uint8_t* bytes, size_t size, const ByteSet& set, bool afterRun) {
  const SSSE3Lanes lanes(set);
  return CountRunsWith(lanes, bytes, size, afterRun);
}
PELO_TARGET_SSSE3 size_t FindNextSSSE3(const uint8_t* bytes, size_t size, const ByteSet& set, size_t from,
                                       bool member) {
  const SSSE3Lanes lanes(set);
  return FindNextWith(lanes, bytes, size, from, member);
}
PELO_TARGET_SSSE3 size_t FindPreviousSSSE3(const uint8_t* bytes, const ByteSet& set, size_t before, bool member) {
  const SSSE3Lanes lanes(set);
  return FindPreviousWith(lanes, bytes, before, member);
}

// The same lookup as SSSE3Lanes on 32 bytes. The 256-bit shuffle works within each 128-bit half on
// its own, so both halves need a full copy of every table.
struct AVX2Lanes {
  __m256i lowRows, highRows, bitOfHighNibble;

  PELO_TARGET_AVX2 explicit AVX2Lanes(const ByteSet& set)
      : lowRows(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(set.LowRows())))),
        highRows(_mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(set.HighRows())))),
        bitOfHighNibble(_mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16,
                                         32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128)) {}

  PELO_TARGET_AVX2 uint64_t Members32(const uint8_t* bytes) const {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i rows = _mm256_or_si256(_mm256_shuffle_epi8(lowRows, v),
                                         _mm256_shuffle_epi8(highRows, _mm256_xor_si256(v, _mm256_set1_epi8(-128))));
    const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F));
    const __m256i bit = _mm256_shuffle_epi8(bitOfHighNibble, highNibbles);
    const __m256i member = _mm256_cmpeq_epi8(_mm256_and_si256(rows, bit), bit);
    // The mask fills all 32 bits of an int. Without the unsigned cast, a member in the last byte
    // would make it negative and sign extension would fill the upper half of the result.
    return static_cast<uint32_t>(_mm256_movemask_epi8(member));
  }
  PELO_TARGET_AVX2 uint64_t MemberMask(const uint8_t* bytes) const {
    return Members32(bytes) | Members32(bytes + 32) << 32;
  }
};

PELO_TARGET_AVX2 uint64_t MemberMaskAVX2(const uint8_t* bytes, size_t count, const ByteSet& set) {
  const AVX2Lanes lanes(set);
  return BlockMemberMask(lanes, bytes, count);
}
PELO_TARGET_AVX2 RunTally CountRunsAVX2(const uint8_t* bytes, size_t size, const ByteSet& set, bool afterRun) {
  const AVX2Lanes lanes(set);
  return CountRunsWith(lanes, bytes, size, afterRun);
}
PELO_TARGET_AVX2 size_t FindNextAVX2(const uint8_t* bytes, size_t size, const ByteSet& set, size_t from,
                                     bool member) {
  const AVX2Lanes lanes(set);
  return FindNextWith(lanes, bytes, size, from, member);
}
PELO_TARGET_AVX2 size_t FindPreviousAVX2(const uint8_t* bytes, const ByteSet& set, size_t before, bool member) {
  const AVX2Lanes lanes(set);
  return FindPreviousWith(lanes, bytes, before, member);
}

// The tables are filled by position, so the order of the functions must follow the fields of
// ScanFunctions.
constexpr ScanFunctions kSSSE3Scans{&MemberMaskSSSE3, &CountRunsSSSE3, &FindNextSSSE3, &FindPreviousSSSE3};
constexpr ScanFunctions kAVX2Scans{&MemberMaskAVX2, &CountRunsAVX2, &FindNextAVX2, &FindPreviousAVX2};

#endif  // PELO_SCAN_X86

// The processor is asked on the first call only; the static keeps the chosen table for the rest of
// the process.
const ScanFunctions& FastestScans() {
  static const ScanFunctions& fastest = ScanFunctionsOf(FastestScanPath());
  return fastest;
}

// Plain char may be signed; as unsigned values, bytes from 0x80 up index the set's table
// correctly.
const uint8_t* Unsigned(std::string_view bytes) { return reinterpret_cast<const uint8_t*>(bytes.data()); }

}  // namespace

bool ScanPathRuns(ScanPath path) {
  switch (path) {
    case ScanPath::kPortable:
      return true;
#ifdef PELO_SCAN_X86
    case ScanPath::kSSSE3:
      __builtin_cpu_init();
      // popcnt is tested as well because the path's functions are compiled with it enabled, and it
      // is a separate processor feature.
      return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    case ScanPath::kAVX2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    case ScanPath::kSSSE3:
    case ScanPath::kAVX2:
      return false;
#endif
  }
  return false;
}

ScanPath FastestScanPath() {
  // The widest path comes first, so the first one that runs wins.
  for (ScanPath path : {ScanPath::kAVX2, ScanPath::kSSSE3})
    if (ScanPathRuns(path)) return path;
  return ScanPath::kPortable;
}

// Does not check that the processor can run the path: callers must ask ScanPathRuns first, or the
// functions may hit an illegal instruction. On other processors every path gets the portable
// table.
const ScanFunctions& ScanFunctionsOf(ScanPath path) {
#ifdef PELO_SCAN_X86
  if (path == ScanPath::kAVX2) return kAVX2Scans;
  if (path == ScanPath::kSSSE3) return kSSSE3Scans;
#endif
  (void)path;
  return kPortableScans;
}

const char* ScanPathName(ScanPath path) {
  switch (path) {
    case ScanPath::kPortable: return "portable";
    case ScanPath::kSSSE3: return "SSSE3";
    case ScanPath::kAVX2: return "AVX2";
  }
  return "?";
}

RunTally CountRuns(std::string_view bytes, const ByteSet& set, bool afterRun) {
  return FastestScans().countRuns(Unsigned(bytes), bytes.size(), set, afterRun);
}

size_t FindNextMember(std::string_view bytes, const ByteSet& set, size_t from) {
  return FastestScans().findNext(Unsigned(bytes), bytes.size(), set, from, true);
}

size_t FindNextNonMember(std::string_view bytes, const ByteSet& set, size_t from) {
  return FastestScans().findNext(Unsigned(bytes), bytes.size(), set, from, false);
}

size_t FindPreviousMember(std::string_view bytes, const ByteSet& set, size_t before) {
  return FastestScans().findPrevious(Unsigned(bytes), set, before, true);
}

size_t FindPreviousNonMember(std::string_view bytes, const ByteSet& set, size_t before) {
  return FastestScans().findPrevious(Unsigned(bytes), set, before, false);
}

// The next stop going forward: from a member, the start of the next run; from inside a run, the
// start of the run after it, or the run's own end when only members follow. With spaces as
// members, "ab  cd" goes from 0 to 4, but "ab  " from 0 to 2 and from there to 4. `position` must
// not exceed the length, as the subtraction below would wrap. At the length itself the mask is
// empty and the length is returned.
size_t NextRunBoundary(std::string_view bytes, const ByteSet& set, size_t position) {
  const ScanFunctions& scans = FastestScans();
  const uint8_t* data = Unsigned(bytes);
  const size_t length = bytes.size();
  const size_t count = std::min(kBlock, length - position);
  const bool blockEndsText = position + count == length;
  const uint64_t valid = LowBits(count);
  const uint64_t members = scans.memberMask(data + position, count, set);
  // Bit 0 is the position itself; leaving it out guarantees progress.
  const uint64_t after = valid & ~uint64_t{1};  // the bytes after the position
  const auto firstOf = [&](uint64_t bits) { return position + static_cast<size_t>(std::countr_zero(bits)); };
  if (members & 1) {  // from a member: the start of the next run
    // One mask often holds the whole answer; the longer search starts only behind this block.
    if (const uint64_t runs = ~members & after) return firstOf(runs);
    return blockEndsText ? length : scans.findNext(data, length, set, position + count, false);
  }
  // From inside a run: its end, then the start of the next run.
  if (!(members & after)) {
    if (blockEndsText) return length;
    const size_t end = scans.findNext(data, length, set, position + count, true);
    if (end == length) return length;
    // The byte at `end` is known to be a member, so the search can start after it.
    const size_t next = scans.findNext(data, length, set, end + 1, false);
    return next == length ? end : next;
  }
  const size_t end = firstOf(members & after);
  // Clears everything up to and including the run's end, leaving the non-members behind it. If the
  // end is the block's last byte nothing is left, and the search goes on in the next block.
  if (const uint64_t runs = ~members & valid & ~LowBits(end - position + 1)) return firstOf(runs);
  if (blockEndsText) return end;
  const size_t next = scans.findNext(data, length, set, position + count, false);
  return next == length ? end : next;
}

// The mirror of NextRunBoundary, except that it stops on the last byte of a run rather than on its
// start. With a space as the member, "ab cd" goes from 5 to 4, from 4 to 1 and from 1 to 0. When
// only members precede the current run, the answer is the nearest of them: "  ab" goes from 3 to
// 1.
size_t PreviousRunBoundary(std::string_view bytes, const ByteSet& set, size_t position) {
  const ScanFunctions& scans = FastestScans();
  const uint8_t* data = Unsigned(bytes);
  // The length test comes first because the position may be the end of the text, where there is no
  // byte to read.
  const bool inRun = position < bytes.size() && !set.Contains(data[position]);
  // The block of bytes just before the position.
  const size_t count = std::min(kBlock, position);
  const size_t start = position - count;
  const uint64_t valid = LowBits(count);
  const uint64_t members = scans.memberMask(data + start, count, set);
  // Bit 0 is the byte at `start`, also in a short block, so the highest set bit gives the last
  // matching byte.
  const auto lastOf = [&](uint64_t bits) { return start + kBlock - 1 - static_cast<size_t>(std::countl_zero(bits)); };
  // `none` is what to return when no run lies further back: 0 or the member already found,
  // depending on the caller.
  const auto previousNonMember = [&](size_t before, size_t none) {
    const size_t found = scans.findPrevious(data, set, before, false);
    return found == kNotFound ? none : found;
  };
  if (!inRun) {  // from a member or the end: the last byte of the preceding run
    if (const uint64_t runs = ~members & valid) return lastOf(runs);
    return start == 0 ? 0 : previousNonMember(start, 0);
  }
  // From inside a run: the member before it, then the last byte of the run before that.
  if (!members) {
    if (start == 0) return 0;
    const size_t member = scans.findPrevious(data, set, start, true);
    return member == kNotFound ? 0 : previousNonMember(member, member);
  }
  const size_t member = lastOf(members);
  // Keeps only the bytes below the member found, so the run being left cannot match.
  if (const uint64_t runs = ~members & valid & LowBits(member - start)) return lastOf(runs);
  return start == 0 ? member : previousNonMember(start, member);
}

// Checkpoints.

bool RunCheckpoints::Prepare(size_t length) {
  const size_t capacity = length / kSpacing + 1;
  runsBefore_.reset(new (std::nothrow) int32_t[capacity]);
  if (!runsBefore_) {
    // With `built_` at 0, RunsBefore still answers correctly by counting from the start each time,
    // so running out of memory costs only speed.
    capacity_ = built_ = 0;
    return false;
  }
  runsBefore_[0] = 0;
  capacity_ = capacity;
  built_ = 1;
  return true;
}

// Number of runs starting before `position`, including one that the position lies inside: "ab cd"
// at 4 gives 2. Entries are built up to the nearest checkpoint at or before it and kept, so the
// bytes and the set must stay the same between calls until Prepare is called again.
int64_t RunCheckpoints::RunsBefore(std::string_view bytes, const ByteSet& set, size_t position) {
  if (built_ == 0) return CountRuns(bytes.substr(0, position), set).runs;
  // Tells whether a run is already open at `start`, so that one crossing a checkpoint is counted
  // only in the block where it begins.
  const auto afterRunAt = [&](size_t start) {
    return start > 0 && !set.Contains(static_cast<uint8_t>(bytes[start - 1]));
  };
  // The cap keeps the index within the entries allocated for the prepared length.
  const size_t checkpoint = std::min(position / kSpacing, capacity_ - 1);
  // A text holds fewer than 2^31 bytes, so every count fits the entries.
  for (; built_ <= checkpoint; ++built_) {
    const size_t start = (built_ - 1) * kSpacing;
    const RunTally block = CountRuns(bytes.substr(start, kSpacing), set, afterRunAt(start));
    runsBefore_[built_] = runsBefore_[built_ - 1] + static_cast<int32_t>(block.runs);
  }
  // Only the bytes between the checkpoint and the position remain to be counted.
  const size_t start = checkpoint * kSpacing;
  return runsBefore_[checkpoint] + CountRuns(bytes.substr(start, position - start), set, afterRunAt(start)).runs;
}

}  // namespace pelo
