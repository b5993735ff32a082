#pragma once
// Small movies for tests of what the component asks of its host: tracks with a name and a
// media of any type, sprites with IDs and names, movie tracks that hold a child movie, and
// tracks and movies that can be disposed of while the component still remembers them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/movie.h"
#include "platform/fourcc.h"

namespace pelo::host_fakes {

using platform::FourCC;

// A media of any type that offers nothing beyond its type.
class FakeMedia : public host::Media {
 public:
  explicit FakeMedia(host::MediaType type) : type_(type) {}
  host::MediaType Type() const override { return type_; }
  int32_t TimeScale() const override { return 600; }

 private:
  host::MediaType type_;
};

class FakeSprites : public host::SpriteMedia {
 public:
  struct Sprite {
    int32_t id;
    std::string name;
  };
  explicit FakeSprites(std::vector<Sprite> sprites = {}) : sprites_(std::move(sprites)) {}

  host::MediaType Type() const override { return FourCC("sprt"); }
  int32_t TimeScale() const override { return 600; }
  void SetActionVariable(int32_t, float) override {}
  void SetActionVariableToString(int32_t, std::string_view) override {}
  std::optional<float> GetActionVariable(int32_t) const override { return std::nullopt; }

  std::optional<int32_t> SpriteCount() const override { return static_cast<int32_t>(sprites_.size()); }
  int32_t SpriteIDOfIndex(int16_t index) const override {
    return index >= 1 && index <= static_cast<int32_t>(sprites_.size()) ? sprites_[index - 1].id : 0;
  }
  int16_t SpriteIndexOfID(int32_t id) const override {
    for (size_t i = 0; i < sprites_.size(); ++i)
      if (sprites_[i].id == id) return static_cast<int16_t>(i + 1);
    return 0;
  }
  std::optional<std::string> SpriteName(int32_t id) const override {
    for (const Sprite& sprite : sprites_)
      if (sprite.id == id) return sprite.name;
    return std::nullopt;
  }

 private:
  std::vector<Sprite> sprites_;
};

class FakeMovie;

// A movie track: the movie it plays, which may be none.
class FakeMovieMedia : public host::MovieMedia {
 public:
  explicit FakeMovieMedia(host::Movie* child) : child_(child) {}
  host::MediaType Type() const override { return FourCC("moov"); }
  int32_t TimeScale() const override { return 600; }
  host::Movie* ChildMovie() override { return child_; }

 private:
  host::Movie* child_;
};

class FakeTrack : public host::Track {
 public:
  FakeTrack(host::TrackID id, std::string name, std::unique_ptr<host::Media> media)
      : id_(id), name_(std::move(name)), media_(std::move(media)) {}
  host::TrackID ID() const override { return id_; }
  std::string Name() const override { return name_; }
  host::Media* GetMedia() override { return media_.get(); }

 private:
  host::TrackID id_;
  std::string name_;
  std::unique_ptr<host::Media> media_;
};

class FakeMovie : public host::Movie {
 public:
  int32_t TimeScale() const override { return 600; }
  int32_t CurrentTime() const override { return 0; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override {
    return index >= 1 && index <= TrackCount() ? tracks_[index - 1].get() : nullptr;
  }
  host::Track* TrackByID(host::TrackID id) override {
    for (auto& track : tracks_)
      if (track->ID() == id) return track.get();
    return nullptr;
  }

  FakeTrack& Add(host::TrackID id, std::string name, std::unique_ptr<host::Media> media) {
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::move(name), std::move(media)));
    return *tracks_.back();
  }
  FakeTrack& AddOfType(host::TrackID id, uint32_t type, std::string name = {}) {
    return Add(id, std::move(name), std::make_unique<FakeMedia>(type));
  }
  FakeTrack& AddSprites(host::TrackID id, std::vector<FakeSprites::Sprite> sprites, std::string name = {}) {
    return Add(id, std::move(name), std::make_unique<FakeSprites>(std::move(sprites)));
  }
  // A movie track playing `child`, or no movie at all.
  FakeTrack& AddMovieTrack(host::TrackID id, host::Movie* child, std::string name = {}) {
    return Add(id, std::move(name), std::make_unique<FakeMovieMedia>(child));
  }
  FakeTrack& AddWithoutMedia(host::TrackID id, std::string name = {}) { return Add(id, std::move(name), nullptr); }

  // Disposes of the track: whoever remembers it must notice.
  void Remove(host::TrackID id) {
    std::erase_if(tracks_, [id](const auto& track) { return track->ID() == id; });
  }

 private:
  std::vector<std::unique_ptr<FakeTrack>> tracks_;
};

}  // namespace pelo::host_fakes
