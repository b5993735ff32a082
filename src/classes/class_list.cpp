// The list of classes: every class of script objects the component knows, the global
// commands, and the cookie store an instance gets. Adding a class means writing its
// folder and adding its line here; nothing else names the classes.

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/catalog.h"
#include "geometry/drawing_mode_commands.h"
#include "geometry/matrix_commands.h"
#include "geometry/point_commands.h"
#include "geometry/rectangle_commands.h"
#include "geometry/region_commands.h"
#include "geometry/vector_commands.h"
#include "media/eq_sample_commands.h"
#include "media/event_commands.h"
#include "media/tween_commands.h"
#include "movie/global_commands.h"
#include "movie/target.h"
#include "net/url_commands.h"
#include "objects/number.h"
#include "storage/date_commands.h"

namespace pelo {

namespace {

const ClassDescription* const kClasses[] = {
    &kRectangleClass,
    &kEQSampleClass,
    &PeloTarget::kDescription,
    &kDrawingModeClass,
    &PeloDictionary::kDescription,
    &kPointClass,
    &kEventClass,
    &PeloList::kDescription,
    &kRegionClass,
    &kMatrixClass,
    &kDateClass,
    &kURLClass,
    &PeloText::kDescription,
    &kVectorClass,
    &kTweenClass,
    &PeloNumber::kDescription,
};

// Until the shared cookie file is built, an instance keeps no cookies.
std::unique_ptr<CookieStore> NewCookieStore(host::Host&) { return nullptr; }

}  // namespace

const Catalog& ComponentCatalog() {
  static const Catalog catalog{kClasses, GlobalCommands(), &NewCookieStore};
  return catalog;
}

}  // namespace pelo
