#pragma once
// What the VR commands read from the VR world and node information atom containers: the
// nodes of the world, the hot spots of a node, and their names and comments. Every read
// is checked: a missing or malformed atom gives the fallback (none, 0, empty text).
//
//   world       'vrnp' (at the root)   one 'vrni' child per node, its atom ID the node ID
//   node        'ndhd' ID 1            node header: node type at bytes 4-7, node ID at 8-11,
//                                      name atom ID at 12-15, comment at 16-19
//               'hspa' ID 1            one 'hots' child per hot spot, its atom ID the hot spot ID
//                 'hots' ID n            'hsin' (first): name atom ID at bytes 8-11, comment at 12-15
//                                        'vrsg' atoms: texts of the hot spot
//               'vrsg' ID n            a text: 16-bit length at byte 2, the bytes from byte 4

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pelo/platform/atoms.h"

namespace pelo::vr {

int32_t NodeCount(const platform::AtomContainer& world);
// The ID of the index-th node, from 1; 0 when there is none.
int32_t NodeIDAt(const platform::AtomContainer& world, int32_t index);

int32_t HotSpotCount(const platform::AtomContainer& node);
// The IDs of the node's hot spots, in the order they are stored.
std::vector<int32_t> HotSpotIDs(const platform::AtomContainer& node);

// Empty text when the node or hot spot has none.
std::string NodeName(const platform::AtomContainer& node);
std::string NodeComment(const platform::AtomContainer& node);
std::string HotSpotName(const platform::AtomContainer& node, int32_t hotSpotID);
std::string HotSpotComment(const platform::AtomContainer& node, int32_t hotSpotID);

}  // namespace pelo::vr
