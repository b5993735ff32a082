// The list of classes: every class of script objects the component knows, the global
// commands, and the cookie store an instance gets. Adding a class means writing its
// folder and adding its line here; nothing else names the classes.

#include <filesystem>
#include <memory>
#include <optional>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/catalog.h"
#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "media/eq_sample_commands.h"
#include "media/event_commands.h"
#include "media/tween_commands.h"
#include "movie/global_commands.h"
#include "targets/target.h"
#include "net/url_commands.h"
#include "objects/number.h"
#include "time/date.h"
#include "cookies/shared_cookie_store.h"

namespace pelo {

namespace {

const ClassDescription* const kClasses[] = {
    &PeloRectangle::kDescription,
    &kEQSampleClass,
    &PeloTarget::kDescription,
    &PeloDrawingMode::kDescription,
    &PeloDictionary::kDescription,
    &PeloPoint::kDescription,
    &kEventClass,
    &PeloList::kDescription,
    &PeloRegion::kDescription,
    &PeloMatrix::kDescription,
    &PeloDate::kDescription,
    &kURLClass,
    &PeloText::kDescription,
    &PeloVector::kDescription,
    &kTweenClass,
    &PeloNumber::kDescription,
};

// Cookies live in the shared file of the host's preferences folder; a host without one
// keeps none, and the cookie commands answer "Bad Cookies".
std::unique_ptr<CookieStore> NewCookieStore(host::Host& host) {
  std::optional<std::filesystem::path> folder = host.PreferencesFolder();
  if (!folder) return nullptr;
  return std::make_unique<SharedCookieStore>(host.GetClock(), std::move(*folder));
}

}  // namespace

const Catalog& ComponentCatalog() {
  static const Catalog catalog{kClasses, GlobalCommands(), &NewCookieStore};
  return catalog;
}

}  // namespace pelo
