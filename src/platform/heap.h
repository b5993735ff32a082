#pragma once
// What the allocator takes for a block, and what the process holds. The memory budget
// counts each block as the allocator lays it out (its header and its rounding), so that
// what the budget admits is what the process takes; the tests and benchmarks compare the
// two with the allocator's and the system's own figures.

#include <cstdint>
#include <string>

namespace pelo::platform {

// The bytes a heap block asked for with `requested` bytes takes, as the system allocator
// lays blocks out on 64-bit machines: a header word, 16-byte steps, 32 bytes at the
// least; a block large enough to be mapped on its own takes whole pages. Nothing asked
// for takes nothing.
constexpr uint64_t HeapBlockBytes(uint64_t requested) {
  constexpr uint64_t kHeader = 8;
  constexpr uint64_t kStep = 16;
  constexpr uint64_t kSmallest = 32;
  constexpr uint64_t kMappedAbove = uint64_t{128} << 10;
  constexpr uint64_t kPage = 4096;
  if (requested == 0) return 0;
  if (requested >= kMappedAbove) return (requested + 2 * kHeader + kPage - 1) / kPage * kPage;
  const uint64_t block = (requested + kHeader + kStep - 1) / kStep * kStep;
  return block < kSmallest ? kSmallest : block;
}

// The heap block a string holds: none while its bytes fit inside it.
inline uint64_t HeapBytesOf(const std::string& text) {
  const auto bytes = reinterpret_cast<uintptr_t>(text.data());
  const auto self = reinterpret_cast<uintptr_t>(&text);
  if (bytes >= self && bytes < self + sizeof text) return 0;
  return HeapBlockBytes(text.capacity() + 1);
}

// The heap bytes the process's blocks take now, by the allocator's own count (under a
// sanitizer, which keeps blocks its own way, the bytes asked for).
uint64_t HeapBytesInUse();

// The process's resident memory now.
uint64_t ResidentBytes();

}  // namespace pelo::platform
