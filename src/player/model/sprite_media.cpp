/*
 * Holds a sprite track's state in memory and answers the host's questions about it. Sprites sit in
 * a vector in index order, and two maps lead from an ID to its place and from a name to its first
 * sprite; AddSprite and RemoveSprite have to keep all three in step. Property getters and setters
 * go through FindSprite or Find, then report a missing sprite as nullopt or false. Event actions
 * are handed out by ActionsForEvent as a container pointer and an atom, which BlockOf later turns
 * back into the block. Action variables live apart, in a hash table that doubles as it fills.
 */
#include "player/model/sprite_media.h"

#include <algorithm>

#include "pelo/platform/big_endian.h"
#include "pelo/platform/fourcc.h"
#include "player/model/conversions.h"
#include "player/model/description.h"

namespace pelo::player {

namespace {

using platform::FourCC;

constexpr platform::AtomType kEventAtom = FourCC("qtev");

}  // namespace

// ---- action variables ----

// Fibonacci hashing: variable IDs are often small and consecutive, and the top bits of
// their product with 2^64 / phi spread such runs evenly over the table.
size_t ActionVariables::Home(int32_t variableID) const {
  // The cast through uint32_t keeps a negative ID from being sign-extended. With 4 slots shift_ is
  // 62, so the top two bits are the slot: IDs 1, 2 and 3 land in slots 2, 0 and 3. The table must
  // not be empty, since shifting by 64 is undefined.
  constexpr uint64_t kGoldenRatio = 0x9E3779B97F4A7C15u;
  return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(variableID)) * kGoldenRatio) >> shift_);
}

// Where the variable is, or the free slot where it would go.
size_t ActionVariables::SlotOf(int32_t variableID) const {
  // The size is a power of two, so the mask wraps the probe: with 4 slots, slot 3 is followed by
  // slot 0.
  size_t mask = slots_.size() - 1;
  size_t slot = Home(variableID);
  while (slots_[slot].used && slots_[slot].id != variableID) slot = (slot + 1) & mask;  // never full
  return slot;
}

const VariableValue* ActionVariables::Find(int32_t variableID) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[SlotOf(variableID)];
  return slot.used ? &slot.value : nullptr;
}

// The reference points into the table and holds until a later new variable makes it grow.
VariableValue& ActionVariables::FindOrAdd(int32_t variableID) {
  if (slots_.empty()) Grow();
  size_t slot = SlotOf(variableID);
  if (slots_[slot].used) return slots_[slot].value;
  // Growing before the table passes half full guarantees that SlotOf meets a free slot and stops.
  // The third variable in 4 slots gives 6 > 4, so the table doubles to 8, and the slot must be
  // looked up again because its place depends on the size.
  if ((count_ + 1) * 2 > slots_.size()) {
    Grow();
    slot = SlotOf(variableID);
  }
  slots_[slot].used = true;
  slots_[slot].id = variableID;
  ++count_;
  return slots_[slot].value;
}

void ActionVariables::Grow() {
  constexpr size_t kFirstSize = 4;  // most sprites have few variables
  std::vector<Slot> old = std::move(slots_);
  slots_ = std::vector<Slot>(old.empty() ? kFirstSize : old.size() * 2);
  // This has to precede the loop below, as SlotOf places each variable by the new shift. For 8
  // slots it is 64 - 3 = 61. The variables stay the same, so count_ does too.
  shift_ = 64 - std::countr_zero(slots_.size());
  for (Slot& moved : old) {
    if (moved.used) slots_[SlotOf(moved.id)] = std::move(moved);
  }
}


// ---- sprites ----

SpriteTrackMedia::SpriteTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode)
    : SampledMedia(FourCC("sprt"), clock, mode) {}

void SpriteTrackMedia::SetActionVariable(int32_t variableID, float value) {
  variables_.FindOrAdd(variableID) = value;
  ++writes_;
}

void SpriteTrackMedia::SetActionVariableToString(int32_t variableID, std::string_view text) {
  VariableValue& variable = variables_.FindOrAdd(variableID);
  if (auto* held = std::get_if<std::string>(&variable)) {
    held->assign(text);  // keeps what the string has allocated
  } else {
    variable = std::string(text);
  }
  ++writes_;
}

std::optional<float> SpriteTrackMedia::GetActionVariable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<float>(value)) return *number;
  // A variable that holds text still reads as a number, through LeadingNumber; Variable gives the
  // text itself.
  return NarrowToFloat(LeadingNumber(std::get<std::string>(*value)));
}

std::optional<VariableValue> SpriteTrackMedia::Variable(int32_t variableID) const {
  const VariableValue* value = variables_.Find(variableID);
  if (!value) return std::nullopt;
  return *value;
}

// The pointer goes into sprites_, so adding or removing a sprite can invalidate it.
const SpriteTrackMedia::Sprite* SpriteTrackMedia::FindSprite(int32_t spriteID) const {
  auto found = indexes_.find(spriteID);
  return found == indexes_.end() ? nullptr : &sprites_[found->second];
}

SpriteTrackMedia::Sprite* SpriteTrackMedia::Find(int32_t spriteID) {
  // The cast takes back the const that as_const added, so one lookup serves both versions.
  return const_cast<Sprite*>(std::as_const(*this).FindSprite(spriteID));
}

bool SpriteTrackMedia::AddSprite(Sprite sprite) {
  // Both refusals come before any change, so a false return leaves the maps and the vector as they
  // were.
  if (sprites_.size() == script_limits::kMaxSpritesPerTrack || indexes_.count(sprite.id)) return false;
  // The size before push_back is the new sprite's place. Both maps are filled first because the
  // move below empties the sprite's name.
  indexes_.emplace(sprite.id, sprites_.size());
  firstNamed_.emplace(sprite.name, sprite.id);  // a sprite before it keeps the name
  sprites_.push_back(std::move(sprite));
  return true;
}

bool SpriteTrackMedia::RemoveSprite(int32_t spriteID) {
  auto found = indexes_.find(spriteID);
  if (found == indexes_.end()) return false;
  size_t place = found->second;
  // The name is taken out before the erase destroys the sprite, as the name index is mended
  // afterwards.
  const std::string name = std::move(sprites_[place].name);
  sprites_.erase(sprites_.begin() + static_cast<std::ptrdiff_t>(place));
  indexes_.erase(found);
  // The sprites after it move up one index.
  for (size_t k = place; k < sprites_.size(); ++k) indexes_[sprites_[k].id] = k;
  // Its name passes to the next sprite that has it, or leaves the index.
  auto named = firstNamed_.find(name);
  // A sprite that was not the first of its name leaves the name index alone. With sprites 5 "a", 7
  // "b" and 9 "a", removing 9 changes nothing here, while removing 5 hands "a" to 9.
  if (named != firstNamed_.end() && named->second == spriteID) {
    // The search can start at the removed sprite's place, because the index held the first sprite
    // of that name and none before it shares it.
    auto next = std::find_if(sprites_.begin() + static_cast<std::ptrdiff_t>(place), sprites_.end(),
                             [&](const Sprite& sprite) { return sprite.name == name; });
    if (next == sprites_.end()) {
      firstNamed_.erase(named);
    } else {
      named->second = next->id;
    }
  }
  return true;
}

bool SpriteTrackMedia::AddImage(SpriteImage image) {
  // Images are added at the end and not removed, so an image index keeps meaning the same image.
  if (images_.size() == script_limits::kMaxImagesPerTrack) return false;
  images_.push_back(std::move(image));
  return true;
}

bool SpriteTrackMedia::SetEventActions(int32_t spriteID, int32_t eventType,
                                       std::shared_ptr<const std::vector<Statement>> body) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  // A new block is made even when the event already has one, so whoever still holds the old block
  // from BlockOf keeps its body unchanged.
  auto block = std::make_shared<EventBlock>();
  block->sprite = spriteID;
  block->eventType = eventType;
  block->body = std::move(body);
  platform::AtomTreeBuilder builder;
  uint8_t spriteBytes[4];
  // The leaf's data is the sprite ID, high byte first: ID 258 is stored as 0, 0, 1, 2.
  platform::StoreBigEndian32(spriteBytes, static_cast<uint32_t>(spriteID));
  platform::AtomTreeBuilder::Node node = builder.AddLeaf(platform::AtomTreeBuilder::kRoot, kEventAtom, eventType, spriteBytes);
  block->container = builder.Build();
  block->atom = builder.AtomOf(node);
  // Replacing the block of the same event type in its place keeps a second one from hiding behind
  // it, since ActionsForEvent stops at the first match.
  auto same = std::find_if(sprite->events.begin(), sprite->events.end(),
                           [&](const auto& held) { return held->eventType == eventType; });
  if (same != sprite->events.end()) {
    *same = std::move(block);
  } else {
    sprite->events.push_back(std::move(block));
  }
  return true;
}

std::shared_ptr<const EventBlock> SpriteTrackMedia::BlockOf(int32_t spriteID, const host::EventActions& actions) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return nullptr;
  for (const auto& block : sprite->events) {
    // The container is matched by address, not by content, so the caller must pass back the
    // pointer that ActionsForEvent gave; an equal copy finds nothing.
    if (&block->container == actions.container && block->atom == actions.atom) return block;
  }
  return nullptr;
}

int32_t SpriteTrackMedia::SpriteIDOfIndex(int16_t index) const {
  // Indexes count from 1, and 0 is the answer for an index outside the range.
  if (index < 1 || static_cast<size_t>(index) > sprites_.size()) return 0;
  return sprites_[static_cast<size_t>(index) - 1].id;
}

int16_t SpriteTrackMedia::SpriteIndexOfID(int32_t spriteID) const {
  auto found = indexes_.find(spriteID);
  // The place plus one must fit in 16 bits, so kMaxSpritesPerTrack has to stay at or below 32767.
  return found == indexes_.end() ? 0 : static_cast<int16_t>(found->second + 1);
}

std::optional<std::string> SpriteTrackMedia::SpriteName(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->name;
}

int32_t SpriteTrackMedia::SpriteIDNamed(std::string_view name) const {
  auto found = firstNamed_.find(name);
  return found == firstNamed_.end() ? 0 : found->second;
}

std::optional<host::EventActions> SpriteTrackMedia::ActionsForEvent(int32_t spriteID, int32_t eventType) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  for (const auto& block : sprite->events) {
    // The pointer reaches into the block, so it lasts as long as something owns that block;
    // replacing the event's actions or removing the sprite drops the sprite's share.
    if (block->eventType == eventType) return host::EventActions{&block->container, block->atom};
  }
  return std::nullopt;
}

std::optional<std::string> SpriteTrackMedia::ImageName(int32_t imageIndex) const {
  const SpriteImage* image = FindImage(imageIndex);
  if (!image) return std::nullopt;
  return image->name;
}

std::optional<platform::MatrixRecord> SpriteTrackMedia::SpriteMatrix(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->matrix;
}

bool SpriteTrackMedia::SetSpriteMatrix(int32_t spriteID, const platform::MatrixRecord& matrix) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->matrix = matrix;
  return true;
}

std::optional<std::vector<uint8_t>> SpriteTrackMedia::SpriteImageDescription(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  // A sprite may name an image the track lacks, for example its default 1 before any image is
  // added; that gives no description.
  const SpriteImage* image = sprite ? FindImage(sprite->image) : nullptr;
  if (!image) return std::nullopt;
  return ImageDescription(kRawCodec, image->width, image->height, kSpriteImageDepth, image->name);
}

std::optional<bool> SpriteTrackMedia::SpriteVisible(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->visible;
}

bool SpriteTrackMedia::SetSpriteVisible(int32_t spriteID, bool visible) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->visible = visible;
  return true;
}

std::optional<int16_t> SpriteTrackMedia::SpriteLayer(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->layer;
}

bool SpriteTrackMedia::SetSpriteLayer(int32_t spriteID, int16_t layer) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->layer = layer;
  return true;
}

std::optional<host::GraphicsMode> SpriteTrackMedia::SpriteGraphicsMode(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite || (sprite->refusals & refusal::kGraphicsMode)) return std::nullopt;
  return sprite->mode;
}

bool SpriteTrackMedia::SetSpriteGraphicsMode(int32_t spriteID, const host::GraphicsMode& mode) {
  Sprite* sprite = Find(spriteID);
  if (!sprite) return false;
  sprite->mode = mode;
  return true;
}

std::optional<int16_t> SpriteTrackMedia::SpriteImageIndex(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  if (!sprite) return std::nullopt;
  return sprite->image;
}

// Only an image the track has can be shown.
bool SpriteTrackMedia::SetSpriteImageIndex(int32_t spriteID, int16_t imageIndex) {
  Sprite* sprite = Find(spriteID);
  if (!sprite || !FindImage(imageIndex)) return false;
  sprite->image = imageIndex;
  return true;
}

std::optional<host::FixedPoint> SpriteTrackMedia::ImageRegistrationPoint(int32_t imageIndex) const {
  const SpriteImage* image = FindImage(imageIndex);
  if (!image) return std::nullopt;
  return image->registration;
}

// As the properties one by one give it: no image, no description and no layout.
std::optional<host::SpriteMedia::SpriteLayout> SpriteTrackMedia::SpriteLayoutOf(int32_t spriteID) const {
  const Sprite* sprite = FindSprite(spriteID);
  const SpriteImage* image = sprite ? FindImage(sprite->image) : nullptr;
  if (!image) return std::nullopt;
  return SpriteLayout{sprite->matrix, image->width, image->height, image->registration};
}

// A sprite whose ID is its index is found in its place; any other through the index of IDs.
void SpriteTrackMedia::SpriteLayoutsOf(std::span<const int32_t> spriteIDs,
                                       std::span<std::optional<SpriteLayout>> layouts) const {
  const size_t count = std::min(spriteIDs.size(), layouts.size());
  for (size_t k = 0; k < count; ++k) {
    const int32_t id = spriteIDs[k];
    // The range test must come first, as it guards the access to sprites_. After sprite 2 of 1, 2
    // and 3 is removed, ID 3 exceeds the size 2 and goes through FindSprite.
    const Sprite* sprite = id >= 1 && static_cast<size_t>(id) <= sprites_.size() &&
                                   sprites_[static_cast<size_t>(id) - 1].id == id
                               ? &sprites_[static_cast<size_t>(id) - 1]
                               : FindSprite(id);
    const SpriteImage* image = sprite ? FindImage(sprite->image) : nullptr;
    // An entry without a sprite or image is reset, so a layout left from an earlier call does not
    // pass for a current one.
    if (image)
      layouts[k].emplace(SpriteLayout{sprite->matrix, image->width, image->height, image->registration});
    else
      layouts[k].reset();
  }
}

}  // namespace pelo::player
