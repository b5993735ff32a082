#include "geometry/object_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <span>
#include <vector>

#include "collections/dictionary.h"
#include "collections/list.h"
#include "collections/text.h"
#include "geometry/drawing_mode.h"
#include "geometry/matrix.h"
#include "geometry/overlaps.h"
#include "geometry/point.h"
#include "geometry/rectangle.h"
#include "geometry/region.h"
#include "geometry/vector.h"
#include "objects/object_context.h"
#include "objects/object_sequence.h"
#include "pelo/platform/big_endian.h"
#include "pelo/platform/fixed_point.h"
#include "pelo/platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::MatrixRecord;
using platform::PinToCoordinate;
using platform::Rect;
using platform::Region;
using platform::TruncateToCoordinate;

constexpr uint32_t kPrintUserData = platform::FourCC("Prnt");
constexpr uint32_t kPrintableFlag = 0x80;

// ---- targets ----

PeloTarget* SpriteTargetOf(PeloObject* object) {
  PeloTarget* target = As<PeloTarget>(object);
  return target && target->IsSpriteTarget() ? target : nullptr;
}

PeloTarget* TrackTargetOf(PeloObject* object) {
  PeloTarget* target = As<PeloTarget>(object);
  return target && target->IsTrackTarget() ? target : nullptr;
}

struct ResolvedSprite {
  host::SpriteMedia* media;
  int32_t id;
};

// The track first: without one no sprite property is read.
std::optional<ResolvedSprite> ResolveSprite(PeloTarget& target) {
  host::SpriteMedia* sprites = host::SpriteMediaOf(target.ResolveTrack());
  if (!sprites) return std::nullopt;
  const int32_t id = target.ResolveSpriteTarget();
  if (id == 0) return std::nullopt;
  return ResolvedSprite{sprites, id};
}

// ResolveSprite for the elements of a list one after the other: a target already resolved
// is read as it stands, and a run of sprites of one track asks for its media once.
class SpriteResolver {
 public:
  std::optional<ResolvedSprite> Resolve(PeloTarget& target) {
    const std::optional<PeloTarget::KnownSprite> known = target.ResolvedSprite();
    if (!known) return ResolveSprite(target);
    if (known->track != track_) {
      track_ = known->track;
      media_ = host::SpriteMediaOf(track_);
    }
    if (!media_) return std::nullopt;
    return ResolvedSprite{media_, known->sprite};
  }

 private:
  host::Track* track_ = nullptr;
  host::SpriteMedia* media_ = nullptr;
};

std::optional<ObjectSize> SpriteImageSize(const ResolvedSprite& sprite) {
  std::optional<std::vector<uint8_t>> description = sprite.media->SpriteImageDescription(sprite.id);
  std::optional<std::pair<int16_t, int16_t>> size =
      description ? host::ImageSizeOfDescription(*description) : std::nullopt;
  if (!size) return std::nullopt;
  return ObjectSize{size->first, size->second};
}

// The image's rectangle with its registration point at the origin, through the sprite's
// matrix. An image without a registration point has it at its top-left corner.
// A 16.16 number rounded to the nearest whole, halves upward: RoundFixedToWhole, in line.
constexpr int64_t RoundedWhole(platform::Fixed value) { return (int64_t{value} + 0x8000) >> 16; }

Rect PinnedBoundsOfLayout(const host::SpriteMedia::SpriteLayout& layout) {
  const int64_t dx = RoundedWhole(layout.registration.x);
  const int64_t dy = RoundedWhole(layout.registration.y);
  const Rect rect{PinToCoordinate(-dy), PinToCoordinate(-dx), PinToCoordinate(layout.height - dy),
                  PinToCoordinate(layout.width - dx)};
  const auto& e = layout.matrix.matrix;
  if (e[0][0] == platform::kFixedOne && e[1][1] == platform::kFixedOne && e[0][1] == 0 && e[1][0] == 0 &&
      e[0][2] == 0 && e[1][2] == 0 && e[2][2] == platform::kFractOne) {
    // Most sprites are only moved: every edge then moves by the same rounded whole amount,
    // as the matrix's transform of the rectangle has it, without a call for each.
    const int64_t x = RoundedWhole(e[2][0]), y = RoundedWhole(e[2][1]);
    const int16_t top = PinToCoordinate(rect.top + y), bottom = PinToCoordinate(rect.bottom + y);
    const int16_t left = PinToCoordinate(rect.left + x), right = PinToCoordinate(rect.right + x);
    return {std::min(top, bottom), std::min(left, right), std::max(top, bottom), std::max(left, right)};
  }
  Rect transformed = rect;
  platform::TransformRect(layout.matrix, transformed);
  return transformed;
}

// PinnedBoundsOfLayout, with the common case first: a sprite only moved, where its move,
// its image's size and its registration point all lie within 8,192 of the origin, so that
// no step would pin an edge and each edge is a plain sum of the whole amounts.
inline Rect BoundsOfLayout(const host::SpriteMedia::SpriteLayout& layout) {
  constexpr int64_t kQuarter = (int64_t{platform::kMaxCoordinate} + 1) / 4;
  const auto& e = layout.matrix.matrix;
  const int64_t dx = RoundedWhole(layout.registration.x), dy = RoundedWhole(layout.registration.y);
  const int64_t x = RoundedWhole(e[2][0]), y = RoundedWhole(e[2][1]);
  const uint64_t spread = static_cast<uint64_t>(dx + kQuarter) | static_cast<uint64_t>(dy + kQuarter) |
                          static_cast<uint64_t>(x + kQuarter) | static_cast<uint64_t>(y + kQuarter) |
                          static_cast<uint64_t>(layout.width + kQuarter) |
                          static_cast<uint64_t>(layout.height + kQuarter);
  if (spread < 2 * kQuarter && e[0][0] == platform::kFixedOne && e[1][1] == platform::kFixedOne &&
      e[0][1] == 0 && e[1][0] == 0 && e[0][2] == 0 && e[1][2] == 0 && e[2][2] == platform::kFractOne) {
    const int32_t top = static_cast<int32_t>(y - dy), bottom = static_cast<int32_t>(y - dy + layout.height);
    const int32_t left = static_cast<int32_t>(x - dx), right = static_cast<int32_t>(x - dx + layout.width);
    return {static_cast<int16_t>(std::min(top, bottom)), static_cast<int16_t>(std::min(left, right)),
            static_cast<int16_t>(std::max(top, bottom)), static_cast<int16_t>(std::max(left, right))};
  }
  return PinnedBoundsOfLayout(layout);
}

std::optional<Rect> SpriteBounds(const ResolvedSprite& sprite) {
  std::optional<host::SpriteMedia::SpriteLayout> layout = sprite.media->SpriteLayoutOf(sprite.id);
  if (!layout) return std::nullopt;
  return BoundsOfLayout(*layout);
}

std::optional<Rect> SpriteBoundsOf(PeloTarget& target) {
  std::optional<ResolvedSprite> sprite = ResolveSprite(target);
  return sprite ? SpriteBounds(*sprite) : std::nullopt;
}

// A rectangle as the bounding box of its region: the empty ones all become (0, 0, 0, 0).
// EmptyRect's test in line: collisions make a box of every element.
Rect BoxOfRegion(const Rect& rect) { return rect.bottom <= rect.top || rect.right <= rect.left ? Rect{} : rect; }

std::optional<ObjectSize> TrackSize(const host::Track& track) {
  std::optional<std::pair<host::Fixed, host::Fixed>> dimensions = track.Dimensions();
  if (!dimensions) return std::nullopt;
  return ObjectSize{platform::RoundFixedToWhole(dimensions->first), platform::RoundFixedToWhole(dimensions->second)};
}

// A track's place in its movie's boundary region (through the track's matrix: where
// bounds and regions are read) and in the movie's display boundary region (then also
// through the movie's matrix: where its location is read).
struct TrackBounds {
  Rect inMovie;
  Rect onDisplay;
};

std::optional<TrackBounds> TrackBoundsOf(PeloTarget& target) {
  TrackRef resolved = target.ResolveTrackTarget();
  if (!resolved) return std::nullopt;
  std::optional<ObjectSize> size = TrackSize(*resolved.track);
  if (!size) return std::nullopt;
  TrackBounds bounds;
  bounds.inMovie = Rect{0, 0, PinToCoordinate(size->height), PinToCoordinate(size->width)};
  platform::TransformRect(resolved.track->Matrix().value_or(MatrixRecord{}), bounds.inMovie);
  bounds.inMovie = BoxOfRegion(bounds.inMovie);
  bounds.onDisplay = bounds.inMovie;
  platform::TransformRect(resolved.movie->Matrix(), bounds.onDisplay);
  bounds.onDisplay = BoxOfRegion(bounds.onDisplay);
  return bounds;
}

// ---- shapes ----

// The one-pixel square at a point.
Rect PixelAt(const PeloPoint& point) {
  const int16_t left = TruncateToCoordinate(point.Left());
  const int16_t top = TruncateToCoordinate(point.Top());
  return Rect{top, left, PinToCoordinate(int32_t{top} + 1), PinToCoordinate(int32_t{left} + 1)};
}

// An object's region without copying the one a region object holds.
const Region& RegionOf(PeloObject* object, Region& scratch) {
  if (const PeloRegion* region = As<PeloRegion>(object)) return region->Shape();
  scratch = GetObjectRegion(object);
  return scratch;
}

MatrixRecord TranslationTo(platform::Fixed x, platform::Fixed y) {
  MatrixRecord matrix;
  platform::TranslateMatrix(matrix, x, y);
  return matrix;
}

MatrixRecord TranslationToWhole(int32_t x, int32_t y) {
  return TranslationTo(platform::WholeToFixed(x), platform::WholeToFixed(y));
}

// A vector's component as a 16.16 number, and as the nearest coordinate of the plane.
platform::Fixed FixedOfComponent(double component) {
  if (std::isnan(component)) return 0;
  return platform::FloatToFixed(static_cast<float>(std::clamp(component, -double{FLT_MAX}, double{FLT_MAX})));
}

int16_t CoordinateOfComponent(double component) {
  if (std::isnan(component)) return 0;
  return PinToCoordinate(std::llround(std::clamp(component, -40000.0, 40000.0)));
}

// Objects whose matrix is their own, rather than made from where they are.
bool HoldsItsOwnMatrix(PeloObject* object) {
  return As<PeloMatrix>(object) || SpriteTargetOf(object) || TrackTargetOf(object);
}

uint16_t ColourComponent(int32_t value) {
  return static_cast<uint16_t>(std::clamp<int32_t>(value, 0, PeloDrawingMode::kMaxComponent));
}

// An object's region as its bounding box, and the region itself where that is more than
// the box (only a region object's can be): a point's pixel, a rectangle, a region, a
// sprite's or a track's bounds; an empty box when nothing is found. The class is asked
// once: collisions read this for every element.
struct RegionBox {
  Rect box;
  const Region* exact = nullptr;
};

RegionBox RegionBoxOf(PeloObject* object, uint32_t type) {
  switch (type) {
    case PeloPoint::kTypeCode:
      return {PixelAt(*static_cast<PeloPoint*>(object))};
    case PeloRectangle::kTypeCode:
      return {BoxOfRegion(static_cast<PeloRectangle*>(object)->Bounds())};
    case PeloRegion::kTypeCode: {
      const Region& shape = static_cast<PeloRegion*>(object)->Shape();
      return {platform::GetRegionBounds(shape), shape.RectangleCount() > 1 ? &shape : nullptr};
    }
    case PeloTarget::kTypeCode: {
      auto* target = static_cast<PeloTarget*>(object);
      if (target->IsSpriteTarget()) return {BoxOfRegion(SpriteBoundsOf(*target).value_or(Rect{}))};
      if (target->IsTrackTarget()) {
        std::optional<TrackBounds> bounds = TrackBoundsOf(*target);
        return {bounds ? bounds->inMovie : Rect{}};
      }
      return {};
    }
    default:
      return {};
  }
}

RegionBox RegionBoxOf(PeloObject* object) { return RegionBoxOf(object, object ? object->GetTypeCode() : 0); }

}  // namespace

// ---- location, bounds, region ----

std::optional<ObjectLocation> GetObjectLocation(PeloObject* object) {
  if (const PeloPoint* point = As<PeloPoint>(object)) return ObjectLocation{point->Left(), point->Top()};
  if (const PeloRectangle* rectangle = As<PeloRectangle>(object))
    return ObjectLocation{rectangle->Left(), rectangle->Top()};
  if (const PeloRegion* region = As<PeloRegion>(object)) {
    const Rect bounds = region->Bounds();
    return ObjectLocation{bounds.left, bounds.top};
  }
  if (PeloTarget* sprite = SpriteTargetOf(object)) {
    std::optional<Rect> bounds = SpriteBoundsOf(*sprite);
    if (bounds) return ObjectLocation{bounds->left, bounds->top};
  } else if (PeloTarget* track = TrackTargetOf(object)) {
    std::optional<TrackBounds> bounds = TrackBoundsOf(*track);
    if (bounds) return ObjectLocation{bounds->onDisplay.left, bounds->onDisplay.top};
  }
  return std::nullopt;
}

std::optional<Rect> GetObjectBounds(PeloObject* object) {
  if (const PeloPoint* point = As<PeloPoint>(object)) {
    const int16_t left = TruncateToCoordinate(point->Left());
    const int16_t top = TruncateToCoordinate(point->Top());
    return Rect{top, left, top, left};
  }
  if (const PeloRectangle* rectangle = As<PeloRectangle>(object)) return rectangle->Bounds();
  if (const PeloRegion* region = As<PeloRegion>(object)) return region->Bounds();
  if (PeloTarget* sprite = SpriteTargetOf(object)) return SpriteBoundsOf(*sprite);
  if (PeloTarget* track = TrackTargetOf(object)) {
    std::optional<TrackBounds> bounds = TrackBoundsOf(*track);
    if (bounds) return bounds->inMovie;
  }
  return std::nullopt;
}

Region GetObjectRegion(PeloObject* object) {
  if (const PeloRegion* region = As<PeloRegion>(object)) return region->Shape();
  return Region(RegionBoxOf(object).box);
}

bool ObjectsDisjoint(PeloObject* a, PeloObject* b) {
  if (!a || !b) return false;
  Region scratchA, scratchB;
  return !RegionsOverlap(RegionOf(a, scratchA), RegionOf(b, scratchB));
}

// ---- collisions ----

namespace {

// What the elements of a list cover: each one's bounding box, and its region where that
// is more than the box. Each element's shape is worked out once per search, and a
// region object's is read where it is, not copied.
struct ElementShapes {
  std::vector<Rect> boxes;
  std::vector<const Region*> exact;  // null where the box is the whole shape; empty when all are
};

// Whether elements hold the hit list, which must not come to hold itself through one.
// Only lists and dictionaries hold objects, and only they are asked. What a walk that found nothing visited
// cannot reach the hit list, so no object is walked twice for elements that do not hold
// it, however many of them share it. A walk that finds the hit list stops partway
// through what it visited, which is forgotten.
class HitListHolders {
 public:
  explicit HitListHolders(const PeloList& hits) : hits_(hits) {}

  bool Holds(const PeloObject* element) {
    if (element == &hits_ || holders_.contains(element)) return true;
    if (cleared_.contains(element)) return false;
    if (element->HoldsWithin(&hits_, cleared_)) {
      cleared_.clear();
      holders_.insert(element);
      return true;
    }
    cleared_.insert(element);
    return false;
  }

 private:
  const PeloList& hits_;
  ObjectSet cleared_;  // objects that cannot reach the hit list
  ObjectSet holders_;  // elements that hold it
};

// The sprites among a list's elements, resolved as they are met and their layouts read
// afterwards, a run of one track's sprites in few host calls. Resolving reads nothing of a
// sprite, so the reads may wait without a movie seeing any difference.
class SpriteBoxes {
 public:
  // `elements` of the list, as many as there may be sprites: room for them all is made
  // once the first is met.
  explicit SpriteBoxes(size_t elements) : listSize_(elements) {}

  void Add(size_t element, const ResolvedSprite& sprite) {
    if (ids_.empty()) {
      ids_.reserve(listSize_ - element);
      elements_.reserve(listSize_ - element);
    }
    if (runs_.empty() || runs_.back().media != sprite.media) runs_.push_back({sprite.media, ids_.size()});
    ids_.push_back(sprite.id);
    elements_.push_back(static_cast<uint32_t>(element));
  }

  // Each sprite's box into its element's place. The layouts are read a block at a time
  // and made boxes while the block is at hand, rather than all of them held at once.
  void Fill(std::span<Rect> boxes) {
    if (ids_.empty()) return;
    runs_.push_back({nullptr, ids_.size()});
    std::optional<host::SpriteMedia::SpriteLayout> layouts[kBlock];
    for (size_t run = 0; run + 1 < runs_.size(); ++run) {
      const size_t end = runs_[run + 1].start;
      for (size_t start = runs_[run].start; start < end; start += kBlock) {
        const size_t count = std::min(kBlock, end - start);
        runs_[run].media->SpriteLayoutsOf(std::span(ids_).subspan(start, count), std::span(layouts, count));
        for (size_t k = 0; k < count; ++k)
          boxes[elements_[start + k]] = layouts[k] ? BoxOfRegion(BoundsOfLayout(*layouts[k])) : Rect{};
      }
    }
  }

 private:
  static constexpr size_t kBlock = 64;
  size_t listSize_;
  struct Run {
    host::SpriteMedia* media;
    size_t start;  // its first place in ids_
  };
  std::vector<Run> runs_;
  std::vector<int32_t> ids_;
  std::vector<uint32_t> elements_;
};

// An element that is a dictionary stands for its object under the key. An element left
// out, or a number kept in its list slot, has an empty box, which overlaps nothing.
ElementShapes ShapesOf(std::span<const Item> elements, const PeloText& key, const PeloList& hits) {
  const std::string_view keyBytes = KeyOfBytes(key.Bytes());
  ElementShapes shapes;
  shapes.boxes.resize(elements.size());
  HitListHolders holders(hits);
  SpriteResolver resolver;
  SpriteBoxes sprites(elements.size());
  for (size_t i = 0; i < elements.size(); ++i) {
    PeloObject* element = elements[i].Object();
    if (!element) continue;
    const uint32_t type = element->GetTypeCode();
    if ((element == &hits || type == PeloList::kTypeCode || type == PeloDictionary::kTypeCode) &&
        holders.Holds(element))
      continue;
    PeloObject* shaped =
        type == PeloDictionary::kTypeCode ? static_cast<PeloDictionary*>(element)->GetItemForKey(keyBytes).Object()
                                          : element;
    const uint32_t shapedType = shaped == element ? type : shaped ? shaped->GetTypeCode() : 0;
    if (shapedType == PeloTarget::kTypeCode && static_cast<PeloTarget*>(shaped)->IsSpriteTarget()) {
      if (std::optional<ResolvedSprite> resolved = resolver.Resolve(*static_cast<PeloTarget*>(shaped)))
        sprites.Add(i, *resolved);
      continue;
    }
    const RegionBox shape = RegionBoxOf(shaped, shapedType);
    shapes.boxes[i] = shape.box;
    if (shape.exact) {
      if (shapes.exact.empty()) shapes.exact.resize(elements.size());
      shapes.exact[i] = shape.exact;
    }
  }
  sprites.Fill(shapes.boxes);
  return shapes;
}

// What one pair may cost while it is found and kept: its two positions as found, the
// two it is ordered through, and a slot in each hit list.
constexpr uint64_t kBytesPerPair = 4 * sizeof(uint32_t) + 2 * sizeof(PeloObject*);

size_t MaxPairsWithin(const ObjectContext* context) {
  return static_cast<size_t>(WorkBudget::For(context) / kBytesPerPair);
}

// What a hit list holds once a search has found its pairs, in their order: for each pair
// its element of list A, its element of list B, or (one list for both) the two in turn.
// Only objects have boxes that overlap anything, so every element of a pair is an object
// and a hit is the element's item as its list holds it.
class HitSequence {
 public:
  HitSequence(const Overlaps& found, std::span<const Item> a, std::span<const Item> b, bool takesA, bool takesB)
      : found_(found), a_(a), b_(b), takesA_(takesA), takesB_(takesB) {}

  size_t Size() const { return found_.second.size() * ((takesA_ ? 1 : 0) + (takesB_ ? 1 : 0)); }

  // Whether the Size() slots hold the sequence's hits, in order. Each element's pairs are
  // compared as one run, without a branch for each.
  bool Matches(const Item* slots) const {
    return Walk(slots, [](const Item* slot, Item hit) { return *slot == hit; });
  }
  // Writes the hits into the Size() slots.
  void Write(Item* slots) const {
    Walk(slots, [](Item* slot, Item hit) {
      *slot = hit;
      return true;
    });
  }

  // Each object of the sequence with the number of its slots that hold it.
  void Holders(std::vector<std::pair<PeloObject*, uint32_t>>& holders) const {
    holders.clear();
    if (takesA_)
      for (size_t i = 0; i < a_.size(); ++i)
        if (found_.pairsOfFirst[i] != 0) holders.emplace_back(a_[i].Object(), found_.pairsOfFirst[i]);
    if (takesB_)
      for (size_t j = 0; j < b_.size(); ++j)
        if (found_.pairsOfSecond[j] != 0) holders.emplace_back(b_[j].Object(), found_.pairsOfSecond[j]);
  }

  // Each element takes all the references the sequence holds to it at once.
  void Retain() const {
    if (takesA_)
      for (size_t i = 0; i < a_.size(); ++i)
        if (found_.pairsOfFirst[i] != 0) a_[i].Object()->Retain(found_.pairsOfFirst[i]);
    if (takesB_)
      for (size_t j = 0; j < b_.size(); ++j)
        if (found_.pairsOfSecond[j] != 0) b_[j].Object()->Retain(found_.pairsOfSecond[j]);
  }

 private:
  const Overlaps& found_;
  std::span<const Item> a_, b_;
  bool takesA_, takesB_;

  // visit(slot, hit) for every slot in turn, the results of a run of one element's pairs
  // gathered before they are looked at; false once a run had one false.
  template <class Slot, class Visit>
  bool Walk(Slot* slots, Visit visit) const {
    const uint32_t* second = found_.second.data();
    for (size_t i = 0; i < found_.pairsOfFirst.size(); ++i) {
      const uint32_t n = found_.pairsOfFirst[i];
      if (n == 0) continue;
      bool all = true;
      if (takesA_ && takesB_) {
        const Item first = a_[i];
        for (uint32_t k = 0; k < n; ++k) {
          all &= visit(slots + 2 * k, first);
          all &= visit(slots + 2 * k + 1, b_[second[k]]);
        }
        slots += 2 * n;
      } else if (takesA_) {
        const Item first = a_[i];
        for (uint32_t k = 0; k < n; ++k) all &= visit(slots + k, first);
        slots += n;
      } else {
        for (uint32_t k = 0; k < n; ++k) all &= visit(slots + k, b_[second[k]]);
        slots += n;
      }
      second += n;
      if (!all) return false;
    }
    return true;
  }
};

// What the searches on this thread put into their last two hit lists: by the stamp each
// list's items took, the objects they hold and how many slots hold each. A list that
// still holds them lets go of them object by object rather than slot by slot.
struct FilledHits {
  uint64_t stamp = 0;
  std::vector<std::pair<PeloObject*, uint32_t>> holders;
};
thread_local FilledHits filledHits[2];

// The record of what a search put into the items, taken out of the records; none once
// they changed.
std::optional<std::vector<std::pair<PeloObject*, uint32_t>>> TakeFilledHits(const ObjectSequence& items) {
  const uint64_t stamp = items.CurrentStamp();
  for (FilledHits& filled : filledHits) {
    if (stamp == 0 || filled.stamp != stamp) continue;
    filled.stamp = 0;
    return std::move(filled.holders);
  }
  return std::nullopt;
}

// The hit list takes the sequence, in the slots it held before: a movie that collides
// its sprites at every frame finds the same hits again, which the list keeps as they are,
// with their references; other hits replace them. The hits are recorded in `record`.
void Refill(PeloList& hits, ObjectSequence previous,
            const std::optional<std::vector<std::pair<PeloObject*, uint32_t>>>& previousHolders,
            const HitSequence& sequence, FilledHits& record) {
  const bool same = previous.size() == sequence.Size() && sequence.Matches(previous.begin());
  if (!same) {
    sequence.Retain();
    if (previousHolders)
      previous.ReleaseItems(*previousHolders);
    else
      previous.ReleaseItems();
    previous.Refit(sequence.Size());
    previous.AppendCounted(sequence.Size(), [&](Item* slots) { sequence.Write(slots); });
  }
  sequence.Holders(record.holders);
  record.stamp = previous.Stamp();
  hits.PutBack(std::move(previous));
}

constexpr size_t kKeptHolders = size_t{1} << 16;

void TrimFilledHits() {
  for (FilledHits& filled : filledHits)
    if (filled.holders.capacity() > kKeptHolders) std::vector<std::pair<PeloObject*, uint32_t>>().swap(filled.holders);
}

// The boxes one search may compare: enough for every element to meet its neighbours and
// for a few regions of many rectangles, never so many that a command runs for long.
constexpr uint64_t kCollisionWork = uint64_t{1} << 26;
constexpr uint64_t kCollisionWorkPerElement = 64;

}  // namespace

void FindOverlappingObjects(PeloList* listA, PeloList* listB, PeloText* keyA, PeloText* keyB, PeloList* hitsA,
                            PeloList* hitsB) {
  if (!hitsA || !hitsB) return;
  // Emptied first; what they held is let go of once the new hits are in (the same hits
  // again are kept as they are).
  ObjectSequence previousA = hitsA->TakeItems();
  ObjectSequence previousB = hitsB->TakeItems();
  if (!listA || !listB || !keyA || !keyB) return;
  const std::span<const Item> elementsA = listA->Items();
  const std::span<const Item> elementsB = listB->Items();
  const ElementShapes shapesA = ShapesOf(elementsA, *keyA, *hitsA);
  const ElementShapes shapesB = ShapesOf(elementsB, *keyB, *hitsB);
  // Only boxes that overlap are compared, so the pairs cost what they take, whatever the
  // lists' lengths; all the comparing, of boxes and of regions' rectangles, draws on one
  // budget of work.
  OverlapWork work(kCollisionWork + kCollisionWorkPerElement * (elementsA.size() + elementsB.size()));
  std::optional<Overlaps> found = FindOverlaps(shapesA.boxes, shapesA.exact, shapesB.boxes, shapesB.exact,
                                               MaxPairsWithin(hitsA->Context()), work);
  if (!found) {
    TrimOverlapBuffers();
    hitsA->ReportError("FindCollisions", kNotEnoughMemory);
    return;
  }
  // What the lists held is known before either record is written again.
  const auto holdersA = TakeFilledHits(previousA);
  const auto holdersB = TakeFilledHits(previousB);
  if (hitsA == hitsB) {
    // One list for both takes each pair's two elements one after the other.
    Refill(*hitsA, std::move(previousA), holdersA, HitSequence(*found, elementsA, elementsB, true, true),
           filledHits[0]);
    filledHits[1].stamp = 0;
  } else {
    Refill(*hitsA, std::move(previousA), holdersA, HitSequence(*found, elementsA, elementsB, true, false),
           filledHits[0]);
    Refill(*hitsB, std::move(previousB), holdersB, HitSequence(*found, elementsA, elementsB, false, true),
           filledHits[1]);
  }
  TrimOverlapBuffers();
  TrimFilledHits();
}

// ---- matrices ----

ObjectMatrix GetObjectMatrix(PeloObject* object) {
  ObjectMatrix result;
  if (const PeloMatrix* matrix = As<PeloMatrix>(object)) {
    result = {true, matrix->Elements(), std::nullopt};
  } else if (const PeloPoint* point = As<PeloPoint>(object)) {
    result = {true, TranslationToWhole(point->Left(), point->Top()), std::nullopt};
  } else if (const PeloRectangle* rectangle = As<PeloRectangle>(object)) {
    result = {true, TranslationToWhole(rectangle->Left(), rectangle->Top()),
              ObjectSize{rectangle->Right() - rectangle->Left(), rectangle->Bottom() - rectangle->Top()}};
  } else if (const PeloRegion* region = As<PeloRegion>(object)) {
    const Rect bounds = region->Bounds();
    result = {true, TranslationToWhole(bounds.left, bounds.top),
              ObjectSize{bounds.right - bounds.left, bounds.bottom - bounds.top}};
  } else if (const PeloVector* vector = As<PeloVector>(object)) {
    const VectorComponents components = vector->Components();
    result = {true, TranslationTo(FixedOfComponent(components.horizontal), FixedOfComponent(components.vertical)),
              std::nullopt};
  } else if (PeloTarget* sprite = SpriteTargetOf(object)) {
    if (std::optional<ResolvedSprite> resolved = ResolveSprite(*sprite)) {
      if (std::optional<MatrixRecord> matrix = resolved->media->SpriteMatrix(resolved->id))
        result = {true, *matrix, SpriteImageSize(*resolved)};
    }
  } else if (PeloTarget* track = TrackTargetOf(object)) {
    if (TrackRef resolved = track->ResolveTrackTarget())
      result = {true, resolved.track->Matrix().value_or(MatrixRecord{}), TrackSize(*resolved.track)};
  }
  return result;
}

void SetObjectMatrix(PeloObject* object, const MatrixRecord& matrix, std::optional<ObjectSize> size) {
  MatrixRecord m = matrix;
  if (size) {
    if (std::optional<ObjectSize> current = GetObjectMatrix(object).size) {
      platform::ScaleMatrix(m, platform::FixDiv(size->width, current->width),
                            platform::FixDiv(size->height, current->height), m.matrix[2][0], m.matrix[2][1]);
    }
  }
  if (PeloMatrix* target = As<PeloMatrix>(object)) {
    target->SetElements(m);
  } else if (PeloPoint* point = As<PeloPoint>(object)) {
    platform::Point corner{TruncateToCoordinate(point->Top()), TruncateToCoordinate(point->Left())};
    platform::TransformPoints(m, std::span(&corner, 1));
    point->SetLeft(corner.h);
    point->SetTop(corner.v);
  } else if (PeloRectangle* rectangle = As<PeloRectangle>(object)) {
    Rect bounds = rectangle->Bounds();
    platform::TransformRect(m, bounds);
    rectangle->SetBounds(bounds);
  } else if (PeloRegion* region = As<PeloRegion>(object)) {
    Rect bounds = region->Bounds();
    platform::TransformRect(m, bounds);
    region->MapOnto(bounds);
  } else if (PeloVector* vector = As<PeloVector>(object)) {
    const VectorComponents components = vector->Components();
    platform::Point end{CoordinateOfComponent(components.vertical), CoordinateOfComponent(components.horizontal)};
    platform::TransformPoints(m, std::span(&end, 1));
    vector->SetFromComponents(end.h, end.v);
  } else if (PeloTarget* sprite = SpriteTargetOf(object)) {
    if (std::optional<ResolvedSprite> resolved = ResolveSprite(*sprite)) resolved->media->SetSpriteMatrix(resolved->id, m);
  } else if (PeloTarget* track = TrackTargetOf(object)) {
    if (TrackRef resolved = track->ResolveTrackTarget()) resolved.track->SetMatrix(m);
  }
}

// An object without a matrix leaves the destination as it is.
void CopyObjectMatrix(PeloObject* source, PeloObject* destination) {
  if (!source || !destination) return;
  const ObjectMatrix copied = GetObjectMatrix(source);
  if (copied.found) SetObjectMatrix(destination, copied.matrix, copied.size);
}

// The destination's matrix becomes the source's followed by its own. Points, rectangles,
// regions and vectors have no matrix but their place, where they already are: applying
// that product to them would move them by their own place a second time, so they are
// transformed by it seen from their place instead, which changes nothing for the
// identity and scales or turns them about their own corner.
void ConcatObjectMatrix(PeloObject* source, PeloObject* destination) {
  if (!source || !destination) return;
  const ObjectMatrix first = GetObjectMatrix(source);
  const ObjectMatrix own = GetObjectMatrix(destination);
  if (!first.found || !own.found) return;
  MatrixRecord product = own.matrix;
  platform::ConcatMatrix(first.matrix, product);
  if (!HoldsItsOwnMatrix(destination)) {
    MatrixRecord fromPlace;
    if (!platform::InverseMatrix(own.matrix, fromPlace)) return;
    platform::ConcatMatrix(fromPlace, product);
  }
  SetObjectMatrix(destination, product, std::nullopt);
}

// ---- graphics modes ----

std::optional<host::GraphicsMode> GetObjectGraphicsMode(PeloObject* object) {
  if (PeloDrawingMode* drawingMode = As<PeloDrawingMode>(object)) {
    host::GraphicsMode mode;
    mode.mode = drawingMode->GetMode();
    mode.red = ColourComponent(drawingMode->GetRed());
    mode.green = ColourComponent(drawingMode->GetGreen());
    mode.blue = ColourComponent(drawingMode->GetBlue());
    return mode;
  }
  if (PeloTarget* sprite = SpriteTargetOf(object)) {
    std::optional<ResolvedSprite> resolved = ResolveSprite(*sprite);
    return resolved ? resolved->media->SpriteGraphicsMode(resolved->id) : std::nullopt;
  }
  if (PeloTarget* track = TrackTargetOf(object)) {
    host::Media* media = host::MediaOf(track->ResolveTrack());
    return media ? media->GetGraphicsMode() : std::nullopt;
  }
  return std::nullopt;
}

void SetObjectGraphicsMode(PeloObject* object, const host::GraphicsMode& mode) {
  if (PeloDrawingMode* drawingMode = As<PeloDrawingMode>(object)) {
    drawingMode->Set(mode.mode, mode.red, mode.green, mode.blue);
  } else if (PeloTarget* sprite = SpriteTargetOf(object)) {
    if (std::optional<ResolvedSprite> resolved = ResolveSprite(*sprite))
      resolved->media->SetSpriteGraphicsMode(resolved->id, mode);
  } else if (PeloTarget* track = TrackTargetOf(object)) {
    if (host::Media* media = host::MediaOf(track->ResolveTrack())) media->SetGraphicsMode(mode);
  }
}

uint32_t IsTrackPrintable(const host::Track& track) {
  std::optional<uint8_t> print = track.FirstUserDataByte(kPrintUserData);
  return track.Usage() | (print && *print != 0 ? kPrintableFlag : 0);
}

}  // namespace pelo
