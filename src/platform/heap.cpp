/*
 * Reads two live memory figures, in bytes: the allocator's own count and the resident size the
 * kernel reports. Each call asks afresh and caches nothing.
 */
#include "platform/heap.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELO_HEAP_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PELO_HEAP_SANITIZED 1
#endif

#ifdef PELO_HEAP_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif

namespace pelo::platform {

uint64_t HeapBytesInUse() {
#ifdef PELO_HEAP_SANITIZED
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  // uordblks leaves out blocks mapped on their own, so hblkhd adds them.
  return info.uordblks + info.hblkhd;
#endif
}

uint64_t ResidentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  // The first two fields of statm are total and resident size, both counted in pages. The first is
  // read only to reach the second.
  const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
  std::fclose(statm);
  // A failed read gives 0, the same answer as a file that cannot be opened.
  if (read != 2) return 0;
  return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace pelo::platform
