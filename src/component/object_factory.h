#pragma once

#include <cstdint>
#include <string_view>

#include "objects/object_ref.h"

namespace pelo {

struct ObjectContext;

// A new object of the class whose type name starts the storage text, read from the
// text; null for a text without a known root name.
ObjectRef CreateObjectFromString(std::string_view text, ObjectContext* context);

// A new, empty object of the class with that type code; null for an unknown code.
ObjectRef NewObjectOfType(uint32_t typeCode, ObjectContext* context);

}  // namespace pelo
