#pragma once
// The media of a sprite track: its sprites with their properties and the actions of their
// events, its images, and its action variables.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pelo/host/movie.h"
#include "pelo/platform/atoms.h"
#include "player/model/description.h"
#include "player/model/media.h"

namespace pelo::player {

// Action variables by ID, in one flat table with open addressing: a variable is written
// and read at every action, and never removed.
class ActionVariables {
 public:
  const VariableValue* Find(int32_t variableID) const;
  // The variable, added as the number 0 when it is new.
  VariableValue& FindOrAdd(int32_t variableID);

 private:
  struct Slot {
    int32_t id = 0;
    bool used = false;
    VariableValue value;
  };

  std::vector<Slot> slots_;  // empty, or a power of two of them, at most half used
  size_t count_ = 0;
  int shift_ = 64;  // 64 less the bits of a slot index

  size_t Home(int32_t variableID) const;
  size_t SlotOf(int32_t variableID) const;
  void Grow();
};

// A sprite's actions for one QuickTime event. The host is handed its container and atom,
// which stand for the block when the host is asked to run them.
struct EventBlock {
  int32_t sprite = 0;
  int32_t eventType = 0;
  std::shared_ptr<const std::vector<Statement>> body;
  platform::AtomContainer container;
  platform::Atom atom = platform::kNoAtom;
};

struct SpriteImage {
  int16_t width = 0;
  int16_t height = 0;
  std::string name;
  host::FixedPoint registration;
  OpColor color = kDefaultImageColor;
  std::string png{};
};

class SpriteTrackMedia final : public SampledMedia<host::SpriteMedia> {
 public:
  struct Sprite {
    int32_t id = 0;
    std::string name{};
    int16_t image = 1;
    platform::MatrixRecord matrix{};
    bool visible = true;
    int16_t layer = 0;
    host::GraphicsMode mode = kDefaultGraphicsMode;
    std::vector<std::shared_ptr<const EventBlock>> events{};
    uint32_t refusals = 0;  // of refusal::kGraphicsMode: its mode can be set but not read
  };

  SpriteTrackMedia(MediaClock clock, std::optional<host::GraphicsMode> mode = kDefaultGraphicsMode);

  void SetActionVariable(int32_t variableID, float value) override;
  void SetActionVariableToString(int32_t variableID, std::string_view text) override;
  std::optional<float> GetActionVariable(int32_t variableID) const override;

  std::optional<int32_t> SpriteCount() const override { return static_cast<int32_t>(sprites_.size()); }
  int32_t SpriteIDOfIndex(int16_t index) const override;
  int16_t SpriteIndexOfID(int32_t spriteID) const override;
  std::optional<std::string> SpriteName(int32_t spriteID) const override;
  int32_t SpriteIDNamed(std::string_view name) const override;
  std::optional<host::EventActions> ActionsForEvent(int32_t spriteID, int32_t eventType) const override;
  std::optional<int32_t> ImageCount() const override { return static_cast<int32_t>(images_.size()); }
  std::optional<std::string> ImageName(int32_t imageIndex) const override;
  std::optional<platform::MatrixRecord> SpriteMatrix(int32_t spriteID) const override;
  bool SetSpriteMatrix(int32_t spriteID, const platform::MatrixRecord& matrix) override;
  std::optional<std::vector<uint8_t>> SpriteImageDescription(int32_t spriteID) const override;
  std::optional<bool> SpriteVisible(int32_t spriteID) const override;
  bool SetSpriteVisible(int32_t spriteID, bool visible) override;
  std::optional<int16_t> SpriteLayer(int32_t spriteID) const override;
  bool SetSpriteLayer(int32_t spriteID, int16_t layer) override;
  std::optional<host::GraphicsMode> SpriteGraphicsMode(int32_t spriteID) const override;
  bool SetSpriteGraphicsMode(int32_t spriteID, const host::GraphicsMode& mode) override;
  std::optional<int16_t> SpriteImageIndex(int32_t spriteID) const override;
  bool SetSpriteImageIndex(int32_t spriteID, int16_t imageIndex) override;
  std::optional<host::FixedPoint> ImageRegistrationPoint(int32_t imageIndex) const override;
  // From the sprite and its image at once, without making an image description.
  std::optional<SpriteLayout> SpriteLayoutOf(int32_t spriteID) const override;
  void SpriteLayoutsOf(std::span<const int32_t> spriteIDs,
                       std::span<std::optional<SpriteLayout>> layouts) const override;

  // The variable as it was written; nothing when it never was.
  std::optional<VariableValue> Variable(int32_t variableID) const;
  // How many times a variable was written.
  int WriteCount() const { return writes_; }

  // False for an ID the track has, or past the bound of sprites.
  bool AddSprite(Sprite sprite);
  bool RemoveSprite(int32_t spriteID);
  bool AddImage(SpriteImage image);
  // The sprite's actions for an event, replacing any it had; false for no such sprite.
  bool SetEventActions(int32_t spriteID, int32_t eventType, std::shared_ptr<const std::vector<Statement>> body);
  const Sprite* FindSprite(int32_t spriteID) const;
  const SpriteImage* FindImage(int32_t imageIndex) const {
    if (imageIndex < 1 || static_cast<size_t>(imageIndex) > images_.size()) return nullptr;
    return &images_[static_cast<size_t>(imageIndex) - 1];
  }
  // The block that a host's actions stand for, as ActionsForEvent gave them for the sprite.
  std::shared_ptr<const EventBlock> BlockOf(int32_t spriteID, const host::EventActions& actions) const;

 private:
  ActionVariables variables_;
  int writes_ = 0;
  std::vector<Sprite> sprites_;                  // by index, from 1
  std::unordered_map<int32_t, size_t> indexes_;  // sprite ID -> place in sprites_
  NameIndex<int32_t> firstNamed_;                // name -> ID of its first sprite by index
  std::vector<SpriteImage> images_;              // by index, from 1

  Sprite* Find(int32_t spriteID);
};

}  // namespace pelo::player
