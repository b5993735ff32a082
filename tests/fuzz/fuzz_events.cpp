// Arbitrary bytes as a run of event and print commands on one component instance in the
// player's host, with the timer ticking in between: events of every type described,
// started, stopped and read back, print jobs with any fitting, times, flags, paper and
// refusals, dialogs answered or not, the movie's time scale and load states changed, a
// played movie removed, and the instance closed. A firing's call-back runs the next few
// operations of the input inside the firing, so that starts, stops and closes land in
// the middle of the timer's walk. Budgets: a small memory budget, a bounded number of
// operations and of ticks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pelo/component.h"
#include "fuzz_support.h"
#include "player/model/movie.h"
#include "player/run/component_instance.h"
#include "player/run/controller.h"
#include "player/run/host.h"
#include "player/run/wired_action.h"

namespace {

using namespace pelo;
using namespace pelo::player;
using platform::FourCC;

// Counts nested steps too, so a firing's call-back cannot stretch a run past this bound.
constexpr size_t kMaxOperations = 400;
constexpr uint64_t kMaxTicks = 3600;
constexpr int kMaxNesting = 3;
constexpr uint64_t kMemoryBudgetBytes = 4 << 20;
constexpr int32_t kEventType = static_cast<int32_t>(FourCC("time"));

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  // Past the end each read gives 0, so a step that runs out of input halfway still completes;
  // callers look at Empty to stop.
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // Takes the high byte first: 00 00 02 58 reads as 600.
  int32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | Byte();
    return static_cast<int32_t>(word);
  }
  // Mostly small numbers, now and then any 32 bits: the edges live there.
  int32_t Number() {
    // Kinds 0 to 199 give -128 to 127, kinds 200 to 229 give multiples of 600 up to 153000, and
    // the rest take four more bytes.
    const uint8_t kind = Byte();
    if (kind < 200) return static_cast<int8_t>(Byte());
    if (kind < 230) return static_cast<int32_t>(Byte()) * 600;
    return Word();
  }
  std::string Text() {
    // At most five letters from a to d, often none, so that equal texts come up again within a
    // run.
    size_t length = Byte() % 6;
    std::string text;
    while (length-- > 0 && !Empty()) text.push_back(static_cast<char>('a' + Byte() % 4));
    return text;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

class Run : public ControllerHost {
 public:
  // Members are built in the order they are declared, so out_ exists before the host and the
  // controller that are given it.
  Run(const uint8_t* data, size_t size) : bytes_(data, size), host_(HostFacts{}, 3'900'000'000u, out_), controller_(out_) {
    static const fuzzing::TemporaryFolder folder("fuzz_events");  // where the cookie file goes
    host_.SetPreferencesFolder(folder.Path());
    host_.SetMemoryBudget(kMemoryBudgetBytes);
    // The first four bytes set the tick count at the start, so a run may begin close to the 32-bit
    // wrap.
    host_.Clock().SetStartTicks(static_cast<uint32_t>(bytes_.Word()));
    TrackStatement sprites{1, TrackKind::kSprite, "sprites", {}, std::nullopt};
    sprites.width = sprites.height = 64 << 16;
    sprites.sampleCount = 1 + bytes_.Byte() % 8;
    // The mask keeps the duration within 0 to 65535; a Number of -1 becomes 65535.
    sprites.duration = bytes_.Number() & 0xFFFF;
    sprites.printable = 1;
    PlayerTrack& track = movie_.AddTrack(sprites);
    track.EndDescription();
    for (int32_t sprite = 1; sprite <= 4; ++sprite) {
      SpriteTrackMedia::Sprite described;
      described.id = sprite;
      track.Sprite()->AddSprite(described);
      // The statement list can stay empty, because RunEventActions ignores the actions it is given
      // and takes its steps from the input.
      track.Sprite()->SetEventActions(sprite, kEventType, std::make_shared<std::vector<Statement>>());
    }
    track.Sprite()->AddImage({8, 8, "", {}, OpColor{}, ""});
    AddPlayedMovie();
    controller_.Attach(&movie_, this);
    target_ = {&movie_, &controller_, movie_.TrackByID(1)};
  }

  // Closing in the body comes before any member is destroyed, so a call-back made by Close would
  // still find the movie, the controller and this class's overrides.
  ~Run() override { instance_.Close(); }

  void Play() {
    while (!bytes_.Empty() && operations_ < kMaxOperations) Step();
  }

  void RunEventActions(const host::EventActions&, host::Track*, int32_t) override {
    // At the bound it returns without reading a byte, leaving the input to the steps outside.
    // Below it, up to two steps run, and one of them may advance the timer and land here again.
    if (nesting_ == kMaxNesting) return;
    ++nesting_;
    const int count = bytes_.Byte() % 3;
    for (int k = 0; k < count && !bytes_.Empty() && operations_ < kMaxOperations; ++k) Step();
    --nesting_;
  }
  std::optional<host::Controller::ExternalMovie> FindMovieNamed(std::string_view) override { return std::nullopt; }
  std::optional<host::Controller::ExternalMovie> FindMovieWithID(int32_t) override { return std::nullopt; }

 private:
  Bytes bytes_;
  fuzzing::NullStream out_;
  PlayerHost host_;
  PlayerMovie movie_;
  PlayerController controller_;
  PlayerInstance instance_{host_};
  host::TargetRecord target_;
  size_t operations_ = 0;
  uint64_t ticks_ = 0;
  int nesting_ = 0;

  void AddPlayedMovie() {
    // Track 5 is the one that Step removes; the commands' target is track 1, which stays for the
    // whole run.
    TrackStatement played{5, TrackKind::kMovie, "player", {}, std::nullopt};
    played.width = played.height = 32 << 16;
    PlayerTrack& track = movie_.AddTrack(played);
    auto child = std::make_unique<PlayerMovie>();
    child->Describe({"child", 600});
    track.MovieMedia()->Play(std::move(child), &controller_);
  }

  void Send(const char (&code)[5], std::vector<Literal> arguments) {
    // Opens the instance again after a step has closed it, so commands keep working after a close.
    // When opening fails, the command is dropped.
    if (!instance_.IsOpen() && instance_.Open() != result::kNoError) return;
    ActionStatement statement{FourCC(code), {}};
    for (Literal& argument : arguments) statement.arguments.push_back({std::move(argument), std::nullopt});
    WiredAction action = BuildWiredAction(statement);
    // The outcome is not looked at, since refused commands are an ordinary part of a run.
    instance_.Execute(action.container, action.action, target_);
  }

  // Just four IDs, so that later steps often meet an event that an earlier one described or
  // started.
  int32_t EventID() { return 0x17000000 + bytes_.Byte() % 4; }
  int32_t TargetID() { return 0x12000000 + bytes_.Byte() % 4; }
  // Gives -1 to 2, so that an ID below zero is tried as well.
  int32_t RunningID() { return static_cast<int32_t>(bytes_.Byte() % 4) - 1; }

  void Step() {
    ++operations_;
    switch (bytes_.Byte() % 20) {
      // Braced arguments are evaluated from left to right, so the input bytes go to the same
      // arguments on every build and a saved input replays alike.
      case 0: Send("W814", {EventID(), bytes_.Number(), bytes_.Byte() % 2}); break;
      case 1: Send("W811", {EventID(), bytes_.Text(), bytes_.Text()}); break;
      case 2: Send("W812", {EventID(), TargetID(), bytes_.Number()}); break;
      case 3:
        // WC1C is the date's AddSeconds: it moves the date object by a number of seconds before
        // W813 hands that same date to the event.
        Send("WC1C", {0x1B000001, bytes_.Number()});
        Send("W813", {EventID(), 0x1B000001});
        break;
      case 4: Send("W815", {EventID(), TargetID()}); break;
      case 5: Send("W816", {EventID()}); break;
      case 6: Send("W009", {EventID(), RunningID()}); break;
      case 7: Send("W00:", {RunningID()}); break;
      case 8: Send("W00;", {RunningID(), EventID()}); break;
      case 9: Send("W00<", {0x14000001}); break;
      case 10: Send("W008", {TargetID(), bytes_.Number(), bytes_.Number(), bytes_.Number(), bytes_.Byte() % 4}); break;
      case 11: Send("W00M", {bytes_.Number(), bytes_.Number(), bytes_.Number(), bytes_.Byte() % 4}); break;
      case 12: {
        const uint32_t ticks = 1 + bytes_.Byte() % 120;
        // An advance that would pass the budget is skipped whole: at 3550 ticks, 60 more are
        // refused, though a later 40 still fit.
        if (ticks_ + ticks > kMaxTicks) break;
        // Counted before the advance, because a firing inside it may come back to this case and
        // must see these ticks as spent.
        ticks_ += ticks;
        host_.Timers().Advance(ticks);
        break;
      }
      case 13: {
        // Read once, so that all three settings reach the same target.
        const int32_t target = TargetID();
        Send("W312", {target, static_cast<int32_t>(bytes_.Byte() % 6)});
        Send("W315", {target, static_cast<int32_t>(bytes_.Byte() % 5)});
        Send("W318", {target, bytes_.Byte() % 2 ? kEventType : bytes_.Number()});
        break;
      }
      case 14:
        host_.Dialogs().Queue(
            {bytes_.Byte() % 2 ? DialogKind::kPrint : DialogKind::kPageSetup, bytes_.Byte() % 2 == 0, {}});
        break;
      // May run inside a firing, which closes the instance while the timer is still at work; the
      // next Send opens it again.
      case 15: instance_.Close(); break;
      case 16: movie_.RemoveTrack(5); break;
      // The time scale may be zero or negative here.
      case 17: movie_.Describe({"fuzzed", bytes_.Number()}); break;
      case 18: {
        // The shift puts the byte's eight flags in bits 7 to 14, so 0xFF becomes 0x7F80.
        host_.Printing().SetRefusals(static_cast<uint32_t>(bytes_.Byte()) << 7);
        // Left is read before top, though the paper lists top first. The casts keep the low 16
        // bits, so 153000 becomes 21928, and nothing orders the edges: the paper may be empty or
        // turned inside out.
        const int16_t left = static_cast<int16_t>(bytes_.Number()), top = static_cast<int16_t>(bytes_.Number());
        host_.Printing().SetPaper({top, left, static_cast<int16_t>(bytes_.Number()), static_cast<int16_t>(bytes_.Number())});
        break;
      }
      case 19: {
        static constexpr int32_t kStates[] = {-1, 1000, 2000, 10000, 20000, 100000};
        movie_.SetLoadState(kStates[bytes_.Byte() % 6]);
        Send("W004", {bytes_.Text(), bytes_.Text(), bytes_.Number()});
        break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input gets its own host, movie and instance; the preferences folder is static and shared
  // by all runs of the process.
  Run run(data, size);
  run.Play();
  return 0;
}
