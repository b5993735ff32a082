#pragma once
// What the component takes from the classes that sit above its spine: every class it
// knows, the global commands, and the instance's cookie store. The list of classes
// (src/classes) provides it; it is the one place that names every class.

#include <memory>
#include <span>

#include "pelo/host/system.h"
#include "objects/class_description.h"
#include "objects/cookie_store.h"

namespace pelo {

struct Catalog {
  std::span<const ClassDescription* const> classes;
  // The global commands, one table per concern.
  std::span<const GlobalCommandTable* const> globalCommands;
  // The cookie store a new instance gets; null when cookies cannot be kept.
  std::unique_ptr<CookieStore> (*newCookieStore)(host::Host& host);
};

const Catalog& ComponentCatalog();

// The description of a type code or of the class a storage text's root names; null for
// none. Numbers are among them; the letter without a class is not.
const ClassDescription* FindClass(uint32_t typeCode);
const ClassDescription* FindClassByTypeName(std::string_view typeName);
// The class whose ObjectIDs have this top byte, or null.
const ClassDescription* FindClassOfTopByte(uint8_t topByte);

}  // namespace pelo
