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

// A wired action of any arguments, as a script writes `W317 0x12000001 "sprite 5"`.
inline player::WiredAction LiteralAction(uint32_t code, std::vector<player::Literal> arguments) {
  player::ActionStatement statement;
  statement.code = code;
  for (player::Literal& argument : arguments) statement.arguments.push_back({std::move(argument), std::nullopt});
  return player::BuildWiredAction(statement);
}

// The player's host, one movie and its controller, and one instance: a benchmark adds the
// tracks it needs to the movie, then opens the instance on the track whose actions run.
class BenchStage {
 public:
  BenchStage() : host_(player::HostFacts{}, 0, out_), controller_(out_), instance_(host_) {}
  ~BenchStage() {
    if (open_) instance_.Close();
  }
  BenchStage(const BenchStage&) = delete;
  BenchStage& operator=(const BenchStage&) = delete;

  player::PlayerMovie& Movie() { return movie_; }
  player::PlayerHost& Host() { return host_; }
  void Open(host::Track* callingTrack) {
    target_ = {&movie_, &controller_, callingTrack};
    instance_.Open();
    open_ = true;
  }
  ComponentResult Execute(const player::WiredAction& action) {
    return instance_.Execute(action.container, action.action, target_);
  }
  PeloGlobals& Globals() const { return *static_cast<PeloGlobals*>(instance_.Globals()); }
  const host::TargetRecord& Target() const { return target_; }

 private:
  NullStream out_;
  player::PlayerHost host_;
  player::PlayerMovie movie_;
  player::PlayerController controller_;
  player::PlayerInstance instance_;
  host::TargetRecord target_;
  bool open_ = false;
};

// A movie with one sprite track, whose wired actions run in one open instance.
class BenchMovie {
 public:
  BenchMovie() {
    player::TrackStatement sprite;
    sprite.id = kSpriteTrack;
    sprite.kind = player::TrackKind::kSprite;
    sprite.name = "sprites";
    track_ = &stage_.Movie().AddTrack(sprite);
    stage_.Open(track_);
  }

  // Integer arguments, as a script writes `W911 0x18000001 5`.
  static player::WiredAction Action(uint32_t code, const std::vector<int32_t>& arguments) {
    player::ActionStatement statement;
    statement.code = code;
    statement.arguments.resize(arguments.size());
    for (size_t k = 0; k < arguments.size(); ++k) statement.arguments[k].value = arguments[k];
    return player::BuildWiredAction(statement);
  }

  // Through the entry point, as the runtime sends it.
  ComponentResult Execute(const player::WiredAction& action) { return stage_.Execute(action); }

  PeloGlobals& Globals() const { return stage_.Globals(); }
  const host::TargetRecord& Target() const { return stage_.Target(); }
  player::SpriteTrackMedia& Sprite() const { return *track_->Sprite(); }
  host::Movie* Movie() { return &stage_.Movie(); }
  player::PlayerTrack& AddTrack(const player::TrackStatement& track) { return stage_.Movie().AddTrack(track); }
  player::PlayerHost& Host() { return stage_.Host(); }

 private:
  BenchStage stage_;
  player::PlayerTrack* track_ = nullptr;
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
