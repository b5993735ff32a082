/*
 * Finds class descriptions in the catalog: type codes and names by a scan in which the first match
 * wins, ID top bytes through a table built on first use.
 */
#include "component/catalog.h"

#include <array>
#include <string_view>

namespace pelo {

const ClassDescription* FindClass(uint32_t typeCode) {
  // Zero stands for no class, so it never reaches the scan.
  if (typeCode == 0) return nullptr;
  for (const ClassDescription* description : ComponentCatalog().classes)
    if (description->typeCode == typeCode) return description;
  return nullptr;
}

const ClassDescription* FindClassByTypeName(std::string_view typeName) {
  for (const ClassDescription* description : ComponentCatalog().classes)
    if (description->typeName == typeName) return description;
  return nullptr;
}

const ClassDescription* FindClassOfTopByte(uint8_t topByte) {
  static const std::array<const ClassDescription*, 256> byTopByte = [] {
    std::array<const ClassDescription*, 256> table{};
    // A later class replaces an earlier one with the same top byte; slot 0 stays null.
    for (const ClassDescription* description : ComponentCatalog().classes)
      if (description->idTopByte != 0) table[description->idTopByte] = description;
    return table;
  }();
  return byTopByte[topByte];
}

}  // namespace pelo
