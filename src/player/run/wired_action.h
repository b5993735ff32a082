#pragma once
// Wired actions as the player sends them: a script's action statement built with the
// public builder (pelo/wired_action.h), and the parameters its controller evaluates.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pelo/platform/atoms.h"
#include "pelo/wired_action.h"
#include "player/script/script.h"

namespace pelo::player {

using pelo::WiredAction;

// The code, then one parameter per argument, with its 'TARG' atom for an argument written
// with @TRACK.
WiredAction BuildWiredAction(const ActionStatement& statement);

// A literal as a parameter's value; its text is the literal's.
ParameterValue ValueOf(const Literal& literal);

// Every parameter of one action, found in one pass over its children and remembered by
// the container's serial number and the action's atom, so that each fetch after the
// first is a lookup. It answers as FindParameter does: where parameters share an index,
// the first one stored counts, even when its data cannot be decoded.
class ParameterTable {
 public:
  enum class Kind : uint8_t { kAbsent, kMalformed, kInteger, kFloat, kText };
  struct Entry {
    Kind kind = Kind::kAbsent;
    uint32_t word = 0;    // a number's bits, or where the text starts in the bytes
    uint32_t length = 0;  // of the text
  };

  // Text points into the container's bytes.
  std::optional<ParameterValue> Find(const platform::AtomContainer& container, platform::Atom action,
                                    int32_t index) {
    const Entry* entry = Lookup(container, action, index);
    if (!entry) return std::nullopt;
    return ViewOf(container, *entry);
  }
  // The parameter as it was found, or null when it is absent or cannot be decoded: what
  // a fetch of a number reads without building a view.
  const Entry* Lookup(const platform::AtomContainer& container, platform::Atom action, int32_t index) {
    if (!loaded_ || serial_ != container.Serial() || action_ != action) Load(container, action);
    const Entry* entry =
        index >= 1 && static_cast<size_t>(index) < byIndex_.size() ? &byIndex_[static_cast<size_t>(index)] : Other(index);
    return entry && entry->kind >= Kind::kInteger ? entry : nullptr;
  }
  static ParameterValue ViewOf(const platform::AtomContainer& container, const Entry& entry);

 private:
  bool loaded_ = false;
  uint64_t serial_ = 0;
  platform::Atom action_ = platform::kNoAtom;
  std::vector<std::pair<platform::AtomID, Entry>> found_;  // in storage order, reused
  std::vector<Entry> byIndex_;  // for indices 1 to the number of parameters
  std::vector<std::pair<platform::AtomID, Entry>> others_;  // any other index, sorted, first of each

  void Load(const platform::AtomContainer& container, platform::Atom action);
  const Entry* Other(int32_t index) const;
  static Entry Decode(const platform::AtomContainer& container, std::span<const uint8_t> data);
};

// A parameter evaluated as another type: a float as an integer is truncated toward zero
// and saturated; a string as a number is its leading number (0 when there is none); a
// number as text is its decimal text, a float in its shortest form.
int32_t ParameterAsInteger(const ParameterValue& value);
float ParameterAsFloat(const ParameterValue& value);
std::string ParameterAsText(const ParameterValue& value);
int32_t ParameterAsInteger(const Literal& value);
float ParameterAsFloat(const Literal& value);
std::string ParameterAsText(const Literal& value);

}  // namespace pelo::player
