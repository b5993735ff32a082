// The list of classes: every class of script objects the component knows, the tables of
// global commands, and the cookie store an instance gets. Adding a class means writing
// its folder and adding its line here; nothing else names the classes.

#include <filesystem>
#include <memory>
#include <optional>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "commands/host_commands.h"
#include "commands/message_commands.h"
#include "commands/string_and_bit_commands.h"
#include "component/catalog.h"
#include "cookies/cookie_commands.h"
#include "cookies/shared_cookie_store.h"
#include "geometry/drawing_mode.h"
#include "geometry/geometry_commands.h"
#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "media/eq_sample.h"
#include "media/event.h"
#include "media/event_commands.h"
#include "media/tween.h"
#include "media/tween_list.h"
#include "movie/back_buffer.h"
#include "movie/movie_editing.h"
#include "movie/vr_commands.h"
#include "net/url.h"
#include "objects/number.h"
#include "targets/target.h"
#include "time/date.h"

namespace pelo {

namespace {

const ClassDescription* const kClasses[] = {
    &PeloRectangle::kDescription,
    &PeloEQSample::kDescription,
    &PeloTarget::kDescription,
    &PeloDrawingMode::kDescription,
    &PeloDictionary::kDescription,
    &PeloPoint::kDescription,
    &PeloEvent::kDescription,
    &PeloList::kDescription,
    &PeloRegion::kDescription,
    &PeloMatrix::kDescription,
    &PeloDate::kDescription,
    &PeloURL::kDescription,
    &PeloText::kDescription,
    &PeloVector::kDescription,
    &PeloTween::kDescription,
    &PeloNumber::kDescription,
};

// The global commands run from 'W001' to 'W00\x92' ('W00H' is no command at all); a null
// handler belongs to a subsystem that is not built yet.
const GlobalCommandTable* const kGlobalCommands[] = {
    &kHostCommands,
    &kMessageCommands,
    &kStringAndBitCommands,
    &kCookieCommands,
    &kObjectGeometryCommands,
    &kMovieEditingCommands,
    &kVRCommands,
    &kBackBufferCommands,
    &kEventGlobalCommands,
    &kTweenGlobalCommands,
    &kURLGlobalCommands,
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
  static const Catalog catalog{kClasses, kGlobalCommands, &NewCookieStore};
  return catalog;
}

}  // namespace pelo
