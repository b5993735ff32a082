/*
 * Holds the texts given to a command and carries its results back to sprite variables. A text is
 * either copied at once or kept as a view of the giver's bytes, which is copied only when a
 * handler asks for a C string. For results, the parameter's integer names the variable and its
 * media must be a sprite's; otherwise nothing is written.
 */
#include "component/command.h"

#include <cstring>

#include "component/object_table.h"
#include "objects/pelo_object.h"

namespace pelo {

namespace {

std::string_view UpToFirstNul(std::string_view text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  return nul ? text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data())) : text;
}

}  // namespace

// The bytes are not copied here, so they must stay valid until String copies them or the command
// is done.
void Command::SetTextInPlace(int k, std::string_view text) {
  text = UpToFirstNul(text);
  texts_[k] = {text.data(), text.size()};
  given_ |= static_cast<uint16_t>(1u << k);
  if (!text.empty()) inPlace_ |= static_cast<uint16_t>(1u << k);
}

// The copy ends in a NUL already, so the in-place bit is cleared and TerminateTexts passes it by.
void Command::SetString(int k, std::string_view text) {
  const std::string& copy = copies_.emplace_front(UpToFirstNul(text));
  texts_[k] = {copy.data(), copy.size()};
  given_ |= static_cast<uint16_t>(1u << k);
  inPlace_ &= static_cast<uint16_t>(~(1u << k));
}

const char* Command::String(int k) const {
  if (!(given_ & (1u << k))) return nullptr;
  // A reference, because TerminateTexts redirects bytes to the copy before it is returned.
  const TextParameter& text = texts_[k];
  if (text.size == 0) return nullptr;
  if (inPlace_ & (1u << k)) TerminateTexts();
  return text.bytes;
}

// All at once, in one block, so that a handler holding one C string while it asks for
// the next keeps the first.
void Command::TerminateTexts() const {
  size_t bytes = 0;
  for (int k = 0; k < kMaxParameters; ++k)
    if (inPlace_ & (1u << k)) bytes += texts_[k].size + 1;
  std::string& block = copies_.emplace_front();
  // Reserving the full size keeps the block from moving while pointers into it are stored. "ab"
  // and "cde" need 7 bytes and start at 0 and 3.
  block.reserve(bytes);
  for (int k = 0; k < kMaxParameters; ++k) {
    if (!(inPlace_ & (1u << k))) continue;
    TextParameter& text = texts_[k];
    const size_t start = block.size();
    block.append(text.bytes, text.size);
    block.push_back('\0');
    text.bytes = block.data() + start;
  }
  // With no bits left, later calls to String return the same pointers without copying again.
  inPlace_ = 0;
}

void Command::WriteNumber(int k, float value) const {
  if (host::SpriteMedia* sprite = host::SpriteMediaOf(media[k]))
    sprite->SetActionVariable(integers[k], value);
}

// A string variable holds a C string, so a text result ends at its first NUL.
void Command::WriteString(int k, std::string_view text) const {
  if (host::SpriteMedia* sprite = host::SpriteMediaOf(media[k]))
    sprite->SetActionVariableToString(integers[k], text.substr(0, text.find('\0')));
}

std::optional<float> Command::ReadVariable(int k) const {
  if (host::SpriteMedia* sprite = host::SpriteMediaOf(media[k]))
    return sprite->GetActionVariable(integers[k]);
  return std::nullopt;
}

PeloObject* Command::LookUpObject(int k) const {
  return pelo::GetObjectOfType(globals, Unsigned(k), Movie(), 0);
}

PeloObject* Command::GetObjectOfType(int k, uint32_t type) const {
  return pelo::GetObjectOfType(globals, Unsigned(k), Movie(), type);
}

bool Command::StoreResult(int k, PeloObject* object, bool clone) const {
  return StoreObject(globals, Unsigned(k), object, clone);
}

bool IsResultVariable(const Command& command, int k) { return !IsObjectID(command.Unsigned(k)); }

// An ObjectID is looked up as an object; any other number names a variable, whose current value is
// taken, or 0 without sprite media.
ItemReference ReadItemReference(const Command& command, int k) {
  ItemReference item;
  if (IsResultVariable(command, k)) {
    item.isNumber = true;
    item.number = command.ReadVariable(k).value_or(0.0f);
  } else {
    item.object = command.LookUpObject(k);
  }
  return item;
}

}  // namespace pelo
