#pragma once
// The component in the player's own in-memory host, as the unit tests drive it: a player
// movie of sprite and text tracks, the player's controller with a recorder of every fetch
// and every message piece, and one instance opened through the entry point. Wired
// actions are built as atoms, their parameters as the player encodes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "pelo/component.h"
#include "component/instance_globals.h"
#include "pelo/host/controller.h"
#include "pelo/host/movie.h"
#include "objects/cookie_store.h"
#include "objects/pelo_object.h"
#include "objects/storage_text.h"
#include "pelo/platform/atoms.h"
#include "pelo/platform/fourcc.h"
#include "player/model/movie.h"
#include "player/run/component_instance.h"
#include "player/run/controller.h"
#include "player/run/host.h"
#include "player/run/wired_action.h"

namespace pelo::component_testing {

using platform::FourCC;
using player::VariableValue;

// ---- movies ----

// The player's movie, with shorthands for the tracks tests need.
class TestMovie : public player::PlayerMovie {
 public:
  player::PlayerTrack& AddSpriteTrack(host::TrackID id, std::string name = {}) {
    return AddTrack({id, player::TrackKind::kSprite, std::move(name), {}, std::nullopt});
  }
  // A text track with one sample that covers all time, on its own time scale if given.
  player::PlayerTrack& AddTextTrack(host::TrackID id, std::string text = {}, std::string name = {},
                                    std::optional<int32_t> mediaTimeScale = std::nullopt) {
    return AddTrack({id, player::TrackKind::kText, std::move(name), std::move(text), mediaTimeScale});
  }
  player::PlayerTrack& AddTrackWithoutMedia(host::TrackID id, std::string name = {}) {
    return AddTrack({id, player::TrackKind::kNone, std::move(name), {}, std::nullopt});
  }
  player::PlayerTrack& Track(host::TrackID id) { return *FindTrack(id); }
  player::SpriteTrackMedia& Sprite(host::TrackID id) { return *Track(id).Sprite(); }
  player::TextTrackMedia& Text(host::TrackID id) { return *Track(id).Text(); }
  void SetClock(int32_t timeScale, int32_t currentTime) { Describe({"", timeScale, 0, currentTime}); }
};

// ---- the controller ----

// A parameter as the movie would evaluate it; monostate for one that cannot be evaluated.
using Parameter = std::variant<std::monostate, int32_t, float, std::string>;

struct FetchRecord {
  int32_t index;
  char type;  // 'i' integer, 'f' float, 's' text
  bool operator==(const FetchRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FetchRecord& fetch) {
  return out << fetch.type << fetch.index;
}

// The player's controller, recording what it is asked.
class RecordingController : public player::PlayerController, public player::ControllerObserver {
 public:
  RecordingController() : PlayerController(printed_) { SetObserver(this); }

  void ParameterFetched(const host::ParameterRequest& request, char type) override {
    fetches.push_back({request.index, type});
    // A fetch for any other action is a fault of the dispatcher.
    EXPECT_EQ(request.container, expectedContainer);
    EXPECT_EQ(request.action, expectedAction);
  }
  void MessageShown(std::string_view piece) override { shown.emplace_back(piece); }

  const platform::AtomContainer* expectedContainer = nullptr;
  platform::Atom expectedAction = platform::kNoAtom;
  std::vector<FetchRecord> fetches;
  std::vector<std::string> shown;

 private:
  std::ostringstream printed_;
};

// ---- the cookie store ----

// Records the IDs exactly as they arrive; a missing ID is recorded as nothing.
class RecordingCookieStore : public CookieStore {
 public:
  struct Call {
    std::optional<std::string> applicationID;
    std::optional<std::string> dataID;
    std::string text;
  };

  CookieError StoreCookie(const char* applicationID, const char* dataID, std::string text) override {
    stored.push_back({Optional(applicationID), Optional(dataID), text});
    if (applicationID && dataID && *applicationID && *dataID) cookies[{applicationID, dataID}] = std::move(text);
    return CookieError::kNone;
  }
  std::optional<std::string> ReadCookie(const char* applicationID, const char* dataID) override {
    read.push_back({Optional(applicationID), Optional(dataID), {}});
    if (!applicationID || !dataID) return std::nullopt;
    auto it = cookies.find({applicationID, dataID});
    if (it == cookies.end()) return std::nullopt;
    return it->second;
  }
  CookieError Save() override {
    ++saves;
    return CookieError::kNone;
  }
  bool Reload() override { return false; }
  uint32_t GetCookieWriteTime(const char*, const char*) override { return 0; }
  std::string WriteCookieDocument(const char*) override { return {}; }
  bool ReadCookieDocument(std::string_view, const char*) override { return false; }

  std::map<std::pair<std::string, std::string>, std::string> cookies;
  std::vector<Call> stored;
  std::vector<Call> read;
  int saves = 0;

 private:
  static std::optional<std::string> Optional(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
  }
};

// ---- a script object for tests ----

// A tiny script object: its value is a label. It logs its own destruction, its type code
// is chosen by the test, and as a 'Wtrg' it resolves to the text track it is given, which
// is all that trace and watch targets ask of a Target.
class Probe : public PeloObject {
 public:
  Probe(ObjectContext* context, uint32_t typeCode, std::string label, std::vector<std::string>* deaths = nullptr)
      : PeloObject(context),
        description_{0, typeCode, 0, "Probe", "Probe", "PROBE::", 1, nullptr},
        label_(std::move(label)),
        deaths_(deaths) {}
  ~Probe() override {
    if (deaths_) deaths_->push_back(label_);
  }

  const ClassDescription& Description() const override { return description_; }
  ObjectRef Clone() const override {
    auto* copy = new Probe(Context(), description_.typeCode, label_ + "'", deaths_);
    CopyObjectBase(*copy);
    copy->track_ = track_;
    return ObjectRef(copy);
  }
  int32_t Compare(const PeloObject* other) const override {
    const auto* probe = dynamic_cast<const Probe*>(other);
    return probe ? label_.compare(probe->label_) : 1;
  }
  int32_t GetStorage() override {
    if (failsForLackOfMemory) throw std::bad_alloc();
    return static_cast<int32_t>(label_.size());
  }
  std::string GetStorageText() const override { return "<Probe><Label>" + label_ + "</Label></Probe>"; }
  void SetFromObject(PeloObject* other) override {
    ++setFromObjectCalls;
    setFrom = other;
  }
  void SetFromString(std::string_view text) override {
    label_.clear();
    ParseStorageText(text);
  }
  void ReadChildTag(const LXMLTag& tag) override {
    if (tag.Name() == "Label") label_ = tag.Content();
  }
  bool IsTarget() const override { return description_.typeCode == FourCC("Wtrg"); }
  TrackRef ResolveTrackTarget() override { return track_ ? TrackRef{Movie(), track_} : TrackRef{}; }

  // The text operations of a Target, through the track it resolves to.
  std::optional<std::string> GetObjectText() override;
  void AppendTextToObject(std::string_view text) override;
  void SetObjectTextFromString(std::string_view text) override;
  void AppendObjectTextFrom(PeloObject* source) override;
  void SetObjectTextFrom(PeloObject* source) override;

  // A method as classes write them: bracketed, optionally failing, optionally changing.
  void Poke(bool changes, const char* error = nullptr) {
    MethodFrame frame(*this, "Poke", changes ? MethodFrame::kChanges : MethodFrame::kReads);
    if (error) frame.Error(error);
    if (changes) label_ += "+";
  }

  const std::string& Label() const { return label_; }
  void ResolveTo(host::Track* track) { track_ = track; }

  int setFromObjectCalls = 0;
  PeloObject* setFrom = nullptr;
  bool failsForLackOfMemory = false;  // GetStorage throws as an allocation that fails

 private:
  ClassDescription description_;
  std::string label_;
  std::vector<std::string>* deaths_;
  host::Track* track_ = nullptr;
};

// ---- the fixture ----

// One wired action: the atoms the component reads, as the runtime hands them over.
struct WiredAction {
  platform::AtomContainer container;
  platform::Atom action = platform::kNoAtom;
};

inline std::vector<uint8_t> BigEndian(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

// 'actn' 1 holding a 'whic' leaf with the given bytes (none: no 'whic' atom), one 'parm'
// leaf per parameter that can be evaluated (parameter i has ID i, from 1) and one 'TARG'
// leaf per (parameter index, track ID).
WiredAction BuildAction(std::optional<std::vector<uint8_t>> whichBytes,
                        const std::vector<std::pair<int32_t, host::TrackID>>& targets = {},
                        const std::vector<Parameter>& parameters = {});

class ComponentFixture : public ::testing::Test {
 protected:
  static constexpr host::TrackID kCallingTrack = 1;

  ComponentFixture();
  ~ComponentFixture() override { Close(); }

  void SetUp() override { ASSERT_EQ(Open(), result::kNoError); }
  // The instance closes here, while whatever a derived fixture lent it (a cookie store, a
  // movie) still lives, and the close must be clean.
  void TearDown() override { CloseCleanly(); }

  ComponentResult Call(int16_t selector, uintptr_t first = 0) { return instance.Call(selector, {first}); }
  ComponentResult Open() { return instance.Open(); }
  void Close() { instance.Close(); }
  // Closes an open instance and checks the close: once its table has released every
  // object, no object lives on and the budget holds nothing, and a cookie store that
  // records its calls was saved.
  void CloseCleanly();

  PeloGlobals& Globals() { return *static_cast<PeloGlobals*>(instance.Globals()); }
  ObjectContext& Context() { return *Globals().context; }

  // Sends one wired action through the entry point.
  ComponentResult Send(uint32_t code, std::vector<Parameter> parameters = {},
                       const std::vector<std::pair<int32_t, host::TrackID>>& targets = {}) {
    return SendAction(BuildAction(BigEndian(code), targets, parameters));
  }
  ComponentResult SendAction(const WiredAction& action) {
    controller.expectedContainer = &action.container;
    controller.expectedAction = action.action;
    return instance.Execute(action.container, action.action, target);
  }

  void SetMessageLevel(int32_t level) { Send(FourCC("W006"), {level}); }

  // A sprite variable of a track, as last written; nothing when it never was.
  std::optional<VariableValue> Variable(host::TrackID track, int32_t id) {
    return movie.Sprite(track).Variable(id);
  }
  std::optional<VariableValue> Variable(int32_t id) { return Variable(kCallingTrack, id); }

  std::string ShownText() const {
    std::string text;
    for (const std::string& piece : controller.shown) text += piece;
    return text;
  }

  // A probe put straight into the instance's object table.
  Probe& StoreProbe(ObjectID id, uint32_t typeCode, std::string label) {
    auto* probe = new Probe(Globals().context.get(), typeCode, std::move(label), &deaths);
    Globals().objects.Insert(id, ObjectRef(probe));
    return *probe;
  }

  std::ostringstream printed;  // what the host prints (beeps)
  player::PlayerHost host;
  player::PlayerInstance instance{host};
  TestMovie movie;
  RecordingController controller;
  host::TargetRecord target;
  std::vector<std::string> deaths;  // labels of destroyed probes, in order
};

}  // namespace pelo::component_testing
