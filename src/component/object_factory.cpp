/*
 * Makes objects from a type code or a storage text by looking up the class description and calling
 * its construct function; the result is null when either is absent.
 */
#include "component/object_factory.h"

#include "component/catalog.h"
#include "objects/pelo_object.h"

namespace pelo {

ObjectRef NewObjectOfType(uint32_t typeCode, ObjectContext* context) {
  const ClassDescription* description = FindClass(typeCode);
  if (!description || !description->construct) return nullptr;
  return ObjectRef(description->construct(context));
}

ObjectRef CreateObjectFromString(std::string_view text, ObjectContext* context) {
  size_t open = text.find('<');
  if (open == std::string_view::npos) return nullptr;
  std::string_view name = text.substr(open + 1);
  // Without a '>' find gives npos, and substr then keeps the whole rest as the name.
  name = name.substr(0, name.find('>'));
  if (name.empty()) return nullptr;
  const ClassDescription* description = FindClassByTypeName(name);
  if (!description || !description->construct) return nullptr;
  // Stays in scope through SetFromString, so the level also covers reading the text.
  NestingLevel level;
  if (level.TooDeep()) return nullptr;
  ObjectRef object(description->construct(context));
  if (!object) return nullptr;  // a class may make none (tweens past their bound)
  object->SetFromString(text);
  return object;
}

}  // namespace pelo
