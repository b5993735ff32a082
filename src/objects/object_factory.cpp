/*
 * Makes script objects from a four-character type code or from text that names a class between
 * angle brackets. Both ways scan one table and pass the context to the constructor found there. A
 * class listed without a constructor gives null, just as an unknown one does. The text route then
 * has the new object read the whole text.
 */
#include "objects/object_factory.h"

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "objects/number.h"
#include "objects/pelo_object.h"
#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

template <class T>
PeloObject* Construct(ObjectContext* context) {
  return new T(context);
}

struct ObjectClass {
  uint32_t typeCode;
  std::string_view typeName;
  PeloObject* (*construct)(ObjectContext*);  // null while the class is not built
};

constexpr ObjectClass kClasses[] = {
    {FourCC("Wdte"), "Date", nullptr},
    {PeloDictionary::kTypeCode, "Dictionary", Construct<PeloDictionary>},
    {FourCC("Wdrw"), "DrawingMode", nullptr},
    {FourCC("Weqs"), "Equalizer", nullptr},
    {FourCC("Wevt"), "Event", nullptr},
    {PeloList::kTypeCode, "List", Construct<PeloList>},
    {FourCC("Wmtx"), "Matrix", nullptr},
    {PeloNumber::kTypeCode, "Number", Construct<PeloNumber>},
    {FourCC("Wpnt"), "Point", nullptr},
    {FourCC("Wrct"), "Rectangle", nullptr},
    {FourCC("Wrgn"), "Region", nullptr},
    {FourCC("Wtrg"), "Target", nullptr},
    {PeloText::kTypeCode, "Text", Construct<PeloText>},
    {FourCC("Wtwn"), "Tween", nullptr},
    {FourCC("Wurl"), "URL", nullptr},
    {FourCC("Wvtr"), "Vector", nullptr},
};

}  // namespace

ObjectRef NewObjectOfType(uint32_t typeCode, ObjectContext* context) {
  for (const ObjectClass& entry : kClasses)
    if (entry.typeCode == typeCode && entry.construct) return ObjectRef(entry.construct(context));
  return nullptr;
}

ObjectRef CreateObjectFromString(std::string_view text, ObjectContext* context) {
  size_t open = text.find('<');
  if (open == std::string_view::npos) return nullptr;
  std::string_view name = text.substr(open + 1);
  // Without a '>' the find gives npos and the rest of the text is the name: "<List>" and "<List"
  // both look for List, while "<>" stops at the empty check.
  name = name.substr(0, name.find('>'));
  if (name.empty()) return nullptr;
  for (const ObjectClass& entry : kClasses) {
    if (entry.typeName != name || !entry.construct) continue;
    NestingLevel level;
    if (level.TooDeep()) return nullptr;
    // Taking the first count before parsing keeps a reference taken and dropped during
    // SetFromString from bringing the count to zero.
    ObjectRef object(entry.construct(context));
    object->SetFromString(text);
    return object;
  }
  return nullptr;
}

}  // namespace pelo
