#include "component/command.h"

#include "component/object_table.h"
#include "objects/pelo_object.h"

namespace pelo {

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
