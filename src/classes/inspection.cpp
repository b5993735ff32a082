/*
 * Turns a live script object into a plain tree of values that a host can display, and installs the
 * host's notice callbacks. ViewObject finds the object by its id and hands it to a new Viewer,
 * which picks the kind by class and calls itself for the items of lists and dictionaries. One
 * running count and the nesting depth bound the whole walk, so shared or deeply nested objects
 * cannot make it grow without limit.
 */
#include "classes/inspection.h"

#include <utility>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "component/instance_globals.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "objects/number.h"
#include "objects/storage_text.h"
#include "time/date.h"

namespace pelo::inspection {

namespace {

class Viewer {
 public:
  ObjectView View(Item item, size_t depth) {
    ObjectView view;
    // Past either bound the view goes back as kCut, and the caller still files it, so a list keeps
    // one view per item. The root has depth 0: an item at depth 200 is shown, one at 201 is cut.
    if (depth > kMaxViewDepth || made_ >= kMaxViewItems) return view;
    ++made_;
    // A number kept in its entry has no object behind it, so this case must return before Object()
    // is dereferenced. The type stays empty.
    if (item.IsNumber()) {
      view.kind = ObjectView::Kind::kNumber;
      view.number = item.Number();
      return view;
    }
    const PeloObject* object = item.Object();
    view.type = object->GetTypeName();
    if (const auto* list = As<PeloList>(object)) {
      view.kind = ObjectView::Kind::kList;
      for (Item held : list->Items()) view.items.push_back(View(held, depth + 1));
    } else if (const auto* dictionary = As<PeloDictionary>(object)) {
      view.kind = ObjectView::Kind::kDictionary;
      for (const KeyedItem entry : dictionary->Entries()) {
        // Skipped before the key is added, which keeps keys and items parallel.
        if (!entry.item) continue;
        view.keys.emplace_back(entry.key);
        view.items.push_back(View(entry.item, depth + 1));
      }
    } else if (const auto* text = As<PeloText>(object)) {
      view.kind = ObjectView::Kind::kText;
      std::string_view bytes = text->Bytes();
      view.cut = bytes.size() > kMaxViewBytes;
      view.text = bytes.substr(0, kMaxViewBytes);
      // Offsets into the whole text, so they can lie past the end of a cut one.
      view.selectionStart = text->GetSelectionRange().start;
      view.selectionEnd = text->GetSelectionRange().end;
    } else if (const auto* date = As<PeloDate>(object)) {
      view.kind = ObjectView::Kind::kDate;
      view.seconds = date->Time();
      view.local = date->IsLocal();
    } else if (const auto* rectangle = As<PeloRectangle>(object)) {
      view.kind = ObjectView::Kind::kRectangle;
      const platform::Rect& bounds = rectangle->Bounds();
      view.rectangles.push_back({bounds.left, bounds.top, bounds.right, bounds.bottom});
    } else if (const auto* point = As<PeloPoint>(object)) {
      view.kind = ObjectView::Kind::kPoint;
      view.rectangles.push_back({point->Left(), point->Top(), 0, 0});
    } else if (const auto* region = As<PeloRegion>(object)) {
      view.kind = ObjectView::Kind::kRegion;
      for (const platform::Rect& rect : region->Shape().Rectangles()) {
        // Rectangles are bounded per region and do not add to made_.
        if (view.rectangles.size() == kMaxViewItems) break;
        view.rectangles.push_back({rect.left, rect.top, rect.right, rect.bottom});
      }
    } else {
      view.kind = ObjectView::Kind::kFields;
      std::optional<std::string> stored = BoundedStorageText(*object, kMaxViewBytes);
      if (std::unique_ptr<LXMLTag> root = stored ? ParseMarkup(*stored, 1) : nullptr) {
        for (const LXMLTag* field : root->Children()) {
          if (view.fields.size() == kMaxViewItems) break;
          // Copied, because the parsed tree goes away at the end of this block.
          view.fields.emplace_back(std::string(field->Name()), std::string(field->Content()));
        }
      }
    }
    return view;
  }

 private:
  size_t made_ = 0;
};

}  // namespace

std::optional<ObjectView> ViewObject(const void* globals, uint32_t id) {
  if (!globals) return std::nullopt;
  PeloObject* object = static_cast<const PeloGlobals*>(globals)->objects.Find(id);
  if (!object) return std::nullopt;
  return Viewer().View(Item::OfObject(object), 0);
}

void WatchInstance(void* globals, std::function<void(std::string_view message)> withheld,
                   std::function<void(std::string_view problem)> notSaved) {
  // Each call replaces both callbacks, so passing an empty one drops the one set before.
  if (!globals) return;
  ObjectContext& context = *static_cast<PeloGlobals*>(globals)->context;
  context.withheldMessage = std::move(withheld);
  context.cookiesNotSaved = std::move(notSaved);
}

}  // namespace pelo::inspection
