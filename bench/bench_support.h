#pragma once
// What the benchmarks share: one open component instance in a player movie with a
// sprite track, wired actions built once and sent through the entry point, and seeded
// random data so that every run measures the same work.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "component/entry.h"
#include "component/instance_globals.h"
#include "player/model/movie.h"
#include "player/run/component_instance.h"
#include "player/run/controller.h"
#include "player/run/host.h"
#include "player/run/wired_action.h"

namespace pelo::bench {

constexpr host::TrackID kSpriteTrack = 1;
constexpr uint64_t kSeed = 20240601;

// Swallows whatever the controller would print.
class NullStream : public std::ostream {
 public:
  NullStream() : std::ostream(&buffer_) {}

 private:
  struct Discard : std::streambuf {
    int overflow(int c) override { return c; }
  } buffer_;
};

// A movie with one sprite track, whose wired actions run in one open instance.
class BenchMovie {
 public:
  BenchMovie() : host_(player::HostFacts{}, 0, out_), controller_(out_), instance_(host_) {
    player::TrackStatement sprite;
    sprite.id = kSpriteTrack;
    sprite.kind = player::TrackKind::kSprite;
    sprite.name = "sprites";
    track_ = &movie_.AddTrack(sprite);
    target_ = {&movie_, &controller_, track_};
    instance_.Open();
  }
  ~BenchMovie() { instance_.Close(); }
  BenchMovie(const BenchMovie&) = delete;
  BenchMovie& operator=(const BenchMovie&) = delete;

  // Integer arguments, as a script writes `W911 0x18000001 5`.
  static player::WiredAction Action(uint32_t code, const std::vector<int32_t>& arguments) {
    player::ActionStatement statement;
    statement.code = code;
    statement.arguments.resize(arguments.size());
    for (size_t k = 0; k < arguments.size(); ++k) statement.arguments[k].value = arguments[k];
    return player::BuildWiredAction(statement);
  }

  // Through the entry point, as the runtime sends it.
  ComponentResult Execute(const player::WiredAction& action) {
    return instance_.Execute(action.container, action.action, target_);
  }

  PeloGlobals& Globals() const { return *static_cast<PeloGlobals*>(instance_.Globals()); }
  const host::TargetRecord& Target() const { return target_; }
  player::SpriteTrackMedia& Sprite() const { return *track_->Sprite(); }
  host::Movie* Movie() { return &movie_; }
  player::PlayerTrack& AddTrack(const player::TrackStatement& track) { return movie_.AddTrack(track); }
  player::PlayerHost& Host() { return host_; }

 private:
  NullStream out_;
  player::PlayerHost host_;
  player::PlayerMovie movie_;
  player::PlayerController controller_;
  player::PlayerInstance instance_;
  player::PlayerTrack* track_ = nullptr;
  host::TargetRecord target_;

};

inline std::vector<float> RandomNumbers(size_t count, uint64_t seed = kSeed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<float> number(-1e6f, 1e6f);
  std::vector<float> numbers(count);
  for (float& value : numbers) value = number(random);
  return numbers;
}

// Positions 1..count in a random order, repeated to `length` entries.
inline std::vector<int32_t> RandomPositions(size_t count, size_t length, uint64_t seed = kSeed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int32_t> position(1, static_cast<int32_t>(count));
  std::vector<int32_t> positions(length);
  for (int32_t& value : positions) value = position(random);
  return positions;
}

// Random bytes drawn from `alphabet`.
inline std::string RandomText(size_t length, std::string_view alphabet, uint64_t seed = kSeed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text(length, '\0');
  for (char& byte : text) byte = alphabet[pick(random)];
  return text;
}

}  // namespace pelo::bench
