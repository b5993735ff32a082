// Arbitrary bytes as VR world and node information: every reader answers with a
// fallback or a value, never reads outside the bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/vr_atoms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pelo::platform::AtomContainer container(std::vector<uint8_t>(data, data + size));
  const int32_t nodes = pelo::vr::NodeCount(container);
  for (int32_t index = 0; index <= nodes + 1 && index < 64; ++index) pelo::vr::NodeIDAt(container, index);
  pelo::vr::NodeName(container);
  pelo::vr::NodeComment(container);
  pelo::vr::HotSpotCount(container);
  std::vector<int32_t> spots = pelo::vr::HotSpotIDs(container);
  spots.push_back(0);
  spots.push_back(1);
  for (size_t i = 0; i < spots.size() && i < 64; ++i) {
    pelo::vr::HotSpotName(container, spots[i]);
    pelo::vr::HotSpotComment(container, spots[i]);
  }
  return 0;
}
