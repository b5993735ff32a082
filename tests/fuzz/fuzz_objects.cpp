// Feeds arbitrary bytes to every collection class and to targets as storage text, to the object factory
// and to the dictionary's markup load. Whatever an object read, its storage text must
// read back to the same storage text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/instance_globals.h"
#include "component/object_factory.h"
#include "fuzz_support.h"
#include "objects/number.h"
#include "targets/target.h"

namespace {

template <class T>
void CheckRoundTrip(pelo::ObjectContext& context, std::string_view input) {
  pelo::fuzzing::CheckRoundTrip(context, input, [](pelo::ObjectContext* in) { return new T(in); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  pelo::ObjectContext context;
  context.messageReportLevel = 4;  // every trace path runs too

  CheckRoundTrip<pelo::PeloList>(context, input);
  CheckRoundTrip<pelo::PeloDictionary>(context, input);
  CheckRoundTrip<pelo::PeloText>(context, input);
  CheckRoundTrip<pelo::PeloTarget>(context, input);

  if (pelo::ObjectRef object = pelo::CreateObjectFromString(input, &context)) object->GetStorageText();

  pelo::ObjectRef dictionary(new pelo::PeloDictionary(&context));
  static_cast<pelo::PeloDictionary*>(dictionary.get())->LoadFromMarkup(input);
  dictionary->GetStorageText();
  return 0;
}
