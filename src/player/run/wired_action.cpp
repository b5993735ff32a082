/*
 * Builds wired actions from a script's action statements and reads the parameters of built actions
 * back as integers, floats or text. A statement's literals pass through ValueOf into the public
 * builder. On the reading side Load decodes an action's parameter children into entries, Other
 * searches those whose index does not fit the direct table, and ViewOf turns an entry back into a
 * value. Text entries hold offsets, so a view needs a container with the same bytes as the one
 * decoded.
 */
#include "player/run/wired_action.h"

#include <algorithm>
#include <bit>
#include <variant>

#include "player/model/conversions.h"

namespace pelo::player {

WiredAction BuildWiredAction(const ActionStatement& statement) {
  std::vector<WiredParameter> parameters;
  parameters.reserve(statement.arguments.size());
  // Text in a parameter is a view of the statement's own string, so the statement must stay alive
  // and unchanged until the builder returns.
  for (const Argument& argument : statement.arguments) parameters.push_back({ValueOf(argument.value), argument.target});
  return pelo::BuildWiredAction(statement.code, parameters);
}

ParameterValue ValueOf(const Literal& literal) {
  return std::visit([](const auto& held) { return ParameterValue(held); }, literal);
}

// ---- the parameter table ----

const ParameterTable::Entry* ParameterTable::Other(int32_t index) const {
  // The binary search relies on Load having left others_ sorted by index with one entry for each.
  auto found = std::lower_bound(others_.begin(), others_.end(), index,
                                [](const auto& other, platform::AtomID id) { return other.first < id; });
  return found != others_.end() && found->first == index ? &found->second : nullptr;
}

// The entry must be a number or text. Lookup filters out absent and malformed ones, which would
// otherwise fall into the text case here.
ParameterValue ParameterTable::ViewOf(const platform::AtomContainer& container, const Entry& entry) {
  switch (entry.kind) {
    case Kind::kInteger: return ParameterValue(static_cast<int32_t>(entry.word));
    case Kind::kFloat: return ParameterValue(std::bit_cast<float>(entry.word));
    default:
      return ParameterValue(
          std::string_view(reinterpret_cast<const char*>(container.Bytes().data()) + entry.word, entry.length));
  }
}

// Copies of a container share its serial number and hold the same bytes, so text is
// remembered by where it lies in them, never by an address.
ParameterTable::Entry ParameterTable::Decode(const platform::AtomContainer& container,
                                             std::span<const uint8_t> data) {
  std::optional<ParameterValue> value = DecodeParameter(data);
  if (!value) return {Kind::kMalformed, 0, 0};
  if (const auto* text = std::get_if<std::string_view>(&*value)) {
    // A container is smaller than 2 GiB, so offsets and lengths fit in 32 bits.
    auto start = reinterpret_cast<const uint8_t*>(text->data()) - container.Bytes().data();
    return {Kind::kText, static_cast<uint32_t>(start), static_cast<uint32_t>(text->size())};
  }
  if (const auto* integer = std::get_if<int32_t>(&*value)) return {Kind::kInteger, static_cast<uint32_t>(*integer), 0};
  return {Kind::kFloat, std::bit_cast<uint32_t>(std::get<float>(*value)), 0};
}

void ParameterTable::Load(const platform::AtomContainer& container, platform::Atom action) {
  loaded_ = true;
  serial_ = container.Serial();
  action_ = action;
  found_.clear();
  container.VisitChildren(action, [&](platform::AtomType type, platform::AtomID id, platform::Atom,
                                      std::span<const uint8_t> data) {
    if (type == wired_atom::kParameter) found_.emplace_back(id, Decode(container, data));
    return true;
  });
  // The parameters an action is given are numbered from 1, so their indices fit a table
  // as long as their count; any other index is looked up among the others.
  byIndex_.assign(found_.size() + 1, Entry{});
  others_.clear();
  // With three parameters of indices 2, 7 and 2, byIndex_ has slots 0 to 3: the first 2 fills slot
  // 2, the second is ignored, and 7 goes to others_.
  for (const auto& [id, entry] : found_) {
    if (id >= 1 && static_cast<size_t>(id) < byIndex_.size()) {
      Entry& slot = byIndex_[static_cast<size_t>(id)];
      // A malformed first parameter occupies its slot too, so a later one with the same index
      // cannot replace it.
      if (slot.kind == Kind::kAbsent) slot = entry;
    } else {
      others_.emplace_back(id, entry);
    }
  }
  // The stable sort keeps equal indices in storage order, so that the unique step below retains
  // the first one stored.
  std::stable_sort(others_.begin(), others_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  others_.erase(std::unique(others_.begin(), others_.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                others_.end());
}

// ---- conversions ----

int32_t ParameterAsInteger(const ParameterValue& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return *integer;
  // 2.9 becomes 2 and -2.9 becomes -2.
  if (const auto* real = std::get_if<float>(&value)) return TruncateToInt32(*real);
  return TruncateToInt32(LeadingNumber(std::get<std::string_view>(value)));
}

float ParameterAsFloat(const ParameterValue& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return static_cast<float>(*integer);
  if (const auto* real = std::get_if<float>(&value)) return *real;
  return NarrowToFloat(LeadingNumber(std::get<std::string_view>(value)));
}

std::string ParameterAsText(const ParameterValue& value) {
  if (const auto* integer = std::get_if<int32_t>(&value)) return std::to_string(*integer);
  if (const auto* real = std::get_if<float>(&value)) return FormatFloat(*real);
  return std::string(std::get<std::string_view>(value));
}

int32_t ParameterAsInteger(const Literal& value) { return ParameterAsInteger(ValueOf(value)); }
float ParameterAsFloat(const Literal& value) { return ParameterAsFloat(ValueOf(value)); }
std::string ParameterAsText(const Literal& value) { return ParameterAsText(ValueOf(value)); }

}  // namespace pelo::player
