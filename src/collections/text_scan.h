#pragma once
// Scans of a text's bytes against a set of byte values: counting the runs of bytes outside
// the set, and finding the next or previous byte inside or outside it. Words and lines are
// such runs under the delimiter sets. The bytes are classified many at a time: with AVX2
// or SSSE3 nibble lookups where the processor has them (chosen at run time), otherwise
// with a portable table loop that every build also compiles and tests.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/heap.h"

namespace pelo {

// A set of byte values, prepared for classifying bytes one at a time or 16 at a time.
class ByteSet {
 public:
  ByteSet() = default;  // empty
  explicit ByteSet(const std::bitset<256>& members);

  bool Contains(uint8_t byte) const { return table_[byte]; }

  // The set as two 16-entry tables indexed by a byte's low nibble: bit h of lowRows()[l]
  // tells whether byte 16 * h + l is a member for h < 8, bit h of highRows()[l] the same
  // for byte 16 * (h + 8) + l. A vector shuffle looks 16 bytes up in each at once.
  const uint8_t* LowRows() const { return lowRows_; }
  const uint8_t* HighRows() const { return highRows_; }

 private:
  bool table_[256] = {};
  alignas(16) uint8_t lowRows_[16] = {};
  alignas(16) uint8_t highRows_[16] = {};
};

// What a count of runs found: the runs of non-members that begin in the bytes, and the
// bytes that belong to runs.
struct RunTally {
  int64_t runs = 0;
  int64_t bytesInRuns = 0;
};

// The scans. Positions are indexes into `bytes`.
//
// CountRuns: the runs of non-members that begin in `bytes`. When `afterRun`, the byte just
// before `bytes` was a non-member, so a run at the start continues it and is not counted.
RunTally CountRuns(std::string_view bytes, const ByteSet& set, bool afterRun = false);
// The first position at or after `from` whose byte is (FindNextMember) or is not
// (FindNextNonMember) in the set; bytes.size() when there is none.
size_t FindNextMember(std::string_view bytes, const ByteSet& set, size_t from);
size_t FindNextNonMember(std::string_view bytes, const ByteSet& set, size_t from);
// The last position before `before` whose byte is (not) in the set; kNotFound when none.
constexpr size_t kNotFound = static_cast<size_t>(-1);
size_t FindPreviousMember(std::string_view bytes, const ByteSet& set, size_t before);
size_t FindPreviousNonMember(std::string_view bytes, const ByteSet& set, size_t before);

// The boundaries that the selection movers are made of. NextRunBoundary, for a position
// before the end: from inside a run, the start of the following run, or the end of the
// run when none follows; from a member, the start of the next run, or bytes.size().
// PreviousRunBoundary, for a position after the start: from inside a run (not at the
// end), the last byte of the preceding run, or when none precedes the member just before
// the run (0 when the run starts the bytes); from a member or the end, the last byte of
// the preceding run, or 0. Most runs are short, so both classify one block around the
// position first and scan further only when it holds no answer.
size_t NextRunBoundary(std::string_view bytes, const ByteSet& set, size_t position);
size_t PreviousRunBoundary(std::string_view bytes, const ByteSet& set, size_t position);

// The ways of classifying bytes. The scans above take the fastest the processor runs;
// tests and benchmarks may take any that it runs.
enum class ScanPath { kPortable, kSSSE3, kAVX2 };

struct ScanFunctions {
  // Bit i tells whether bytes[i] is a member, for the first `count` (at most 64) bytes;
  // no byte after them is read.
  uint64_t (*memberMask)(const uint8_t* bytes, size_t count, const ByteSet& set);
  RunTally (*countRuns)(const uint8_t* bytes, size_t size, const ByteSet& set, bool afterRun);
  // The first position from `from` on whose membership is `member`, or `size`.
  size_t (*findNext)(const uint8_t* bytes, size_t size, const ByteSet& set, size_t from, bool member);
  // The last position before `before` whose membership is `member`, or kNotFound.
  size_t (*findPrevious)(const uint8_t* bytes, const ByteSet& set, size_t before, bool member);
};

bool ScanPathRuns(ScanPath path);
ScanPath FastestScanPath();
// The functions of a path; only for a path that ScanPathRuns.
const ScanFunctions& ScanFunctionsOf(ScanPath path);
const char* ScanPathName(ScanPath path);

// The runs begun before any position of one text under one set, answered by counting from
// the nearest checkpoint below it: a checkpoint every kSpacing bytes holds the runs begun
// before it. Checkpoints are added as far as the questions reach, one scan of the bytes in
// all. It describes the bytes it was built on; whoever changes them drops it.
class RunCheckpoints {
 public:
  static constexpr size_t kSpacing = 4096;

  // The memory that checkpoints for a text of `length` bytes hold at most.
  static size_t MemoryFor(size_t length) { return platform::HeapBlockBytes((length / kSpacing + 1) * sizeof(int32_t)); }

  // Makes room for every checkpoint of a text of `length` bytes; false when there is no
  // memory.
  bool Prepare(size_t length);
  // Runs of non-members that begin before `position` (at most bytes.size()). The bytes are
  // those of the length prepared for.
  int64_t RunsBefore(std::string_view bytes, const ByteSet& set, size_t position);

 private:
  std::unique_ptr<int32_t[]> runsBefore_;  // entry k: runs begun before byte k * kSpacing
  size_t capacity_ = 0;
  size_t built_ = 0;
};

}  // namespace pelo
