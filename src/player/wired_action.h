#pragma once
// Wired actions as the player sends them: an atom container with one action atom that
// holds the command code, one 'parm' atom per argument and the 'TARG' atoms.
//
//   'actn' 1
//     'whic' 1     the command code, 4 bytes big-endian
//     'parm' i     argument i (from 1): a tag byte, then the value
//                    'i' + 4 bytes big-endian int32, 'f' + 4 bytes big-endian float bits,
//                    's' + the raw bytes
//     'TARG' i     4 bytes big-endian track ID, for an argument written with @TRACK

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/atoms.h"
#include "player/script.h"

namespace pelo::player {

struct WiredAction {
  platform::AtomContainer container;
  platform::Atom action = platform::kNoAtom;
};

WiredAction BuildWiredAction(const ActionStatement& statement);

std::vector<uint8_t> EncodeParameter(const Literal& value);
std::optional<Literal> DecodeParameter(std::span<const uint8_t> data);

// The parameter atom `index` (from 1) of the action, decoded; nothing when it is absent.
std::optional<Literal> FindParameter(const platform::AtomContainer& container, platform::Atom action,
                                     int32_t index);

// A parameter evaluated as another type: a float as an integer is truncated toward zero
// and saturated; a string as a number is its leading number (0 when there is none); a
// number as text is its decimal text, a float in its shortest form.
int32_t ParameterAsInteger(const Literal& value);
float ParameterAsFloat(const Literal& value);
std::string ParameterAsText(const Literal& value);

}  // namespace pelo::player
