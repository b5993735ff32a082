#pragma once
// Wired actions as a host builds them for the component: an atom container with one
// action atom that holds the command code, one 'parm' atom per parameter and the 'TARG'
// atoms.
//
//   'actn' 1
//     'whic' 1     the command code, 4 bytes big-endian
//     'parm' i     parameter i (from 1): a tag byte, then the value
//                    'i' + 4 bytes big-endian int32, 'f' + 4 bytes big-endian float bits,
//                    's' + the raw bytes
//     'TARG' i     4 bytes big-endian track ID, for a parameter whose result variable
//                  lives in that track's sprite media
//
// The component never reads a 'parm' atom itself: it asks the target record's controller
// to evaluate parameter i (host::Controller::FetchInteger and the others), and a
// controller reads what this builder wrote with FindParameter.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "pelo/export.h"
#include "pelo/platform/atoms.h"
#include "pelo/platform/fourcc.h"

namespace pelo {

namespace wired_atom {
constexpr platform::AtomType kAction = platform::FourCC("actn");
constexpr platform::AtomType kWhich = platform::FourCC("whic");
constexpr platform::AtomType kParameter = platform::FourCC("parm");
constexpr platform::AtomType kTarget = platform::FourCC("TARG");
}  // namespace wired_atom

// A wired action ready to send: the container, and its action atom.
struct WiredAction {
  platform::AtomContainer container;
  platform::Atom action = platform::kNoAtom;
};

// A parameter's value as the container holds it; text is raw bytes.
using ParameterValue = std::variant<int32_t, float, std::string_view>;

struct WiredParameter {
  ParameterValue value;
  std::optional<int32_t> target = std::nullopt;  // a track ID, written as a 'TARG' atom for this parameter
};

// The action of the command `code` with `parameters`, numbered from 1 in their order,
// written in one allocation; texts are copied. The atoms are those an AtomTreeBuilder
// writes for the same children added in the same order ('whic', then each 'parm'
// followed by its 'TARG'): children past the 65535 an atom can count, or past what an
// Atom can address, are left out as it leaves them out.
PELO_API WiredAction BuildWiredAction(uint32_t code, std::span<const WiredParameter> parameters);
inline WiredAction BuildWiredAction(uint32_t code, std::initializer_list<WiredParameter> parameters) {
  return BuildWiredAction(code, std::span<const WiredParameter>(parameters.begin(), parameters.size()));
}

// A parameter atom's data, and back; the text of a decoded value points into `data`.
// Data that is not a tag and what that tag calls for decodes to nothing.
PELO_API std::vector<uint8_t> EncodeParameter(const ParameterValue& value);
PELO_API std::optional<ParameterValue> DecodeParameter(std::span<const uint8_t> data);

// The parameter atom `index` (from 1) of the action, decoded, its text pointing into the
// container's bytes; nothing when it is absent or cannot be decoded. Where parameters
// share an index, the first one stored counts.
PELO_API std::optional<ParameterValue> FindParameter(const platform::AtomContainer& container,
                                                     platform::Atom action, int32_t index);

}  // namespace pelo
