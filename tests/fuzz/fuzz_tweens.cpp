// Runs arbitrary sequences of tween, equalizer and target commands, StepTweens and the
// player's clock, instances, removals and movie changes over one fixed movie of every
// kind of track a tween or an equalizer drives. Parameters come from small pools of IDs,
// modifiers, flags and numbers, or are raw 32-bit words. An input that starts with '<'
// is storage text instead, for a tween and an equalizer, whose text must read back as
// itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/eq_sample.h"
#include "media/tween.h"
#include "objects/object_context.h"
#include "fuzz_support.h"
#include "player/run/host.h"
#include "player/run/player.h"
#include "player/script/script.h"

namespace {

using namespace pelo::player;

constexpr size_t kMaxOperations = 256;
constexpr uint64_t kMemoryBudgetBytes = 4 << 20;

using pelo::fuzzing::NullStream;

// Every track kind that tweens and equalizers reach, and tweens of every type.
constexpr std::string_view kMovie = R"(host ticks=4294967000
track 1 sprite
track 2 tween
track 3 sound max-bands=3
track 4 movie width=100 height=100
track 5 video width=50 height=40 mode=36 color=1,2,3
image 1 1 width=10 height=10
image 1 2 width=10 height=10
image 1 3 width=10 height=10
sprite 1 1 image=1
sprite 1 2 image=2 matrix=2,0,0,0,2,0,5,5,1
tween 2 1 matrix from=1,0,0,0,1,0,0,0,1 to=0,1,0,-1,0,0,100,-50,1
tween 2 2 short from=-5 to=300
tween 2 3 float from=0 to=360
tween 2 4 graphics-mode from=8,0,0,0 to=36,65535,1,2
tween 2 5 fixed from=0 to=3.5
tween 2 6 'gxmt' from=1,0,0,0,1,0,0,0,1 to=1,0,0,0,1,0,9,9,1
tween 2 7 2 from=1 to=2
tween 2 2 short from=0 to=9 at=600 duration=600
levels 3 duration=300 left=5 right=250 bands=100,1000 band-levels=7,8
levels 3 left=1 right=2 bands=50 band-levels=200
movie in=4 duration=600
track 1 sound
levels 1 duration=6000 left=9 right=9 bands=10,20,30 band-levels=1,2,3
track 2 vr
node 2 1
)";

// The commands and how many parameters each takes.
struct Code {
  const char* code;
  int parameters;
};
constexpr Code kCodes[] = {
    {"WG11", 2}, {"WG12", 1}, {"WG13", 1}, {"WG14", 1}, {"WG15", 4}, {"WG16", 1}, {"WG17", 2},
    {"WG18", 2}, {"WG19", 2}, {"WG1:", 2}, {"WG1;", 2}, {"WG1<", 1}, {"WG1=", 2}, {"WG1>", 3},
    {"WG1?", 2}, {"WG1@", 2}, {"WG1A", 2}, {"WG1B", 2}, {"WG1C", 2}, {"WG01", 2}, {"WG05", 2},
    {"WG06", 2}, {"W211", 2}, {"W212", 2}, {"W213", 3}, {"W214", 3}, {"W201", 2}, {"W206", 2},
    {"W00F", 0}, {"W312", 2}, {"W315", 2}, {"W31;", 2}, {"W31I", 2}, {"W911", 2}, {"W915", 3},
    {"W91:", 2}, {"W006", 1},
};

class Bytes {
 public:
  explicit Bytes(std::string_view data) : data_(data) {}
  bool AtEnd() const { return position_ >= data_.size(); }
  uint8_t Byte() { return AtEnd() ? 0 : static_cast<uint8_t>(data_[position_++]); }
  int32_t Word() {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) word = (word << 8) | Byte();
    return static_cast<int32_t>(word);
  }
  std::string_view Rest() const { return AtEnd() ? std::string_view() : data_.substr(position_); }

 private:
  std::string_view data_;
  size_t position_ = 0;
};

// A parameter: an object of a small pool, a modifier, a flag word, a small number, or a
// raw word.
int32_t Parameter(Bytes& bytes) {
  static constexpr int32_t kModifiers[] = {1, 3, 4, 5, 6, 7, 11, 12, 13, 0x70616E20, 0x74696C74, 0x666F7620, 0, -1};
  const uint8_t pick = bytes.Byte();
  switch (pick % 8) {
    case 0: return 0x1E000001 + (pick >> 3) % 4;  // tweens
    case 1: return 0x11000001 + (pick >> 3) % 3;  // equalizers
    case 2: return 0x12000001 + (pick >> 3) % 6;  // targets
    case 3: return kModifiers[(pick >> 3) % std::size(kModifiers)];
    case 4: return (pick >> 3) % 16;               // flags, track and sprite IDs, bands
    case 5: return static_cast<int8_t>(bytes.Byte()) * 4;  // percentages, ticks, frequencies
    case 6: return 0x18000001;                     // a list
    default: return bytes.Word();
  }
}

Statement Action(Bytes& bytes) {
  const Code& code = kCodes[bytes.Byte() % std::size(kCodes)];
  ActionStatement action;
  for (int k = 0; k < 4; ++k) action.code = (action.code << 8) | static_cast<uint8_t>(code.code[k]);
  for (int k = 0; k < code.parameters; ++k) action.arguments.push_back({Parameter(bytes), std::nullopt});
  return {0, std::move(action)};
}

// A step of the run: mostly commands, and now and then the clock, an instance, the movie.
Statement Operation(Bytes& bytes) {
  const uint8_t kind = bytes.Byte();
  switch (kind % 16) {
    case 0: return {0, TickStatement{static_cast<uint32_t>(bytes.Byte())}};
    case 1: return {0, InstanceStatement{1 + bytes.Byte() % 3}};
    case 2: return {0, CloseStatement{1 + bytes.Byte() % 3}};
    case 3: return {0, TimeStatement{bytes.Byte() * 10}};
    case 4: return {0, MovieDurationStatement{RootTrack(4), 1 + bytes.Byte()}};
    case 5:
      if (bytes.Byte() % 4 == 0) return {0, RemoveTrackStatement{RootTrack(bytes.Byte() % 2 ? 3 : 4)}};
      return {0, RemoveSpriteStatement{RootTrack(1), 1 + bytes.Byte() % 2}};
    default: return Action(bytes);
  }
}

// What a factory makes of each class, for the storage text.
pelo::PeloObject* MakeEqualizer(pelo::ObjectContext* context) { return new pelo::PeloEQSample(context); }

void RunOperations(std::string_view input) {
  static const Script description = ParseScript(kMovie, "tweens.pelo");
  if (!description.errors.empty()) std::abort();
  Bytes bytes(input);
  NullStream out;
  Player player("fuzz.pelo", HostFacts{}, 3'900'000'000u, out, out);
  player.Host().SetMemoryBudget(kMemoryBudgetBytes);
  for (const Statement& statement : description.statements) player.Run(statement);
  for (size_t k = 0; k < kMaxOperations && !bytes.AtEnd(); ++k) player.Run(Operation(bytes));
  player.Finish();
}

void CheckStorageText(std::string_view text) {
  pelo::ObjectContext context;
  context.messageReportLevel = 4;  // every trace path runs too
  pelo::fuzzing::CheckRoundTrip(context, text, &pelo::PeloTween::Make);
  pelo::fuzzing::CheckRoundTrip(context, text, &MakeEqualizer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.starts_with('<')) {
    CheckStorageText(input);
  } else {
    RunOperations(input);
  }
  return 0;
}
