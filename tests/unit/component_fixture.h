#pragma once
// An in-memory host for the component: a movie of sprite and text tracks, a controller
// that serves each action's parameters by index and records every fetch and every
// message piece, and desktop services that record what they are asked. The fixture opens
// one instance through the entry point, sends wired actions built as atoms and closes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "component/entry.h"
#include "component/globals.h"
#include "host/controller.h"
#include "host/movie.h"
#include "host/system.h"
#include "objects/pelo_object.h"
#include "objects/storage_text.h"
#include "platform/atoms.h"
#include "platform/fourcc.h"
#include "objects/cookie_store.h"

namespace pelo::component_testing {

using platform::FourCC;

// ---- movies, tracks and media ----

// A sprite variable as it was last written.
using VariableValue = std::variant<float, std::string>;

class FakeSpriteMedia : public host::SpriteMedia {
 public:
  host::MediaType Type() const override { return FourCC("sprt"); }
  int32_t TimeScale() const override { return 600; }
  void SetActionVariable(int32_t variableID, float value) override {
    variables[variableID] = value;
    ++writes;
  }
  void SetActionVariableToString(int32_t variableID, std::string_view text) override {
    variables[variableID] = std::string(text);
    ++writes;
  }
  std::optional<float> GetActionVariable(int32_t variableID) const override {
    auto it = variables.find(variableID);
    if (it == variables.end()) return 0.0f;
    if (const float* number = std::get_if<float>(&it->second)) return *number;
    return std::strtof(std::get<std::string>(it->second).c_str(), nullptr);
  }

  std::map<int32_t, VariableValue> variables;
  int writes = 0;
};

// Text samples over media time; the one sample that covers a time is what it shows.
class FakeTextMedia : public host::TextMedia {
 public:
  struct Sample {
    int32_t start;
    int32_t end;  // exclusive
    std::string text;
  };
  static auto Covers(int32_t mediaTime) {
    return [mediaTime](const Sample& sample) { return mediaTime >= sample.start && mediaTime < sample.end; };
  }

  explicit FakeTextMedia(int32_t timeScale = 600) : timeScale_(timeScale) {}

  host::MediaType Type() const override { return FourCC("text"); }
  int32_t TimeScale() const override { return timeScale_; }
  std::optional<std::string> TextAt(int32_t mediaTime) const override {
    const Sample* sample = SampleAt(mediaTime);
    if (!sample) return std::nullopt;
    return sample->text;
  }
  bool ReplaceTextAt(int32_t mediaTime, std::string_view text) override {
    auto covering = std::find_if(samples.begin(), samples.end(), Covers(mediaTime));
    if (covering == samples.end()) return false;
    Sample* sample = &*covering;
    sample->text = std::string(text);
    ++replacements;
    return true;
  }
  int32_t SampleCount() const override { return static_cast<int32_t>(samples.size()); }
  std::optional<std::string> SampleText(int32_t sampleNumber) const override {
    if (sampleNumber < 1 || sampleNumber > SampleCount()) return std::nullopt;
    return samples[sampleNumber - 1].text;
  }

  std::vector<Sample> samples;
  int replacements = 0;

 private:
  int32_t timeScale_;

  const Sample* SampleAt(int32_t mediaTime) const {
    auto covering = std::find_if(samples.begin(), samples.end(), Covers(mediaTime));
    return covering == samples.end() ? nullptr : &*covering;
  }
};

class FakeTrack : public host::Track {
 public:
  FakeTrack(host::TrackID id, std::string name, std::unique_ptr<host::Media> media)
      : id_(id), name_(std::move(name)), media_(std::move(media)) {}

  host::TrackID ID() const override { return id_; }
  std::string Name() const override { return name_; }
  host::Media* GetMedia() override { return media_.get(); }

  FakeSpriteMedia& Sprite() { return static_cast<FakeSpriteMedia&>(*media_); }
  FakeTextMedia& Text() { return static_cast<FakeTextMedia&>(*media_); }

 private:
  host::TrackID id_;
  std::string name_;
  std::unique_ptr<host::Media> media_;
};

class FakeMovie : public host::Movie {
 public:
  int32_t TimeScale() const override { return timeScale; }
  int32_t CurrentTime() const override { return currentTime; }
  int32_t TrackCount() const override { return static_cast<int32_t>(tracks_.size()); }
  host::Track* TrackAt(int32_t index) override {
    if (index < 1 || index > TrackCount()) return nullptr;
    return tracks_[index - 1].get();
  }
  host::Track* TrackByID(host::TrackID id) override {
    for (auto& track : tracks_)
      if (track->ID() == id) return track.get();
    return nullptr;
  }

  FakeTrack& AddSpriteTrack(host::TrackID id, std::string name = {}) {
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::move(name), std::make_unique<FakeSpriteMedia>()));
    return *tracks_.back();
  }
  // A text track with one sample that covers all time.
  FakeTrack& AddTextTrack(host::TrackID id, std::string text = {}, std::string name = {}, int32_t mediaScale = 600) {
    auto media = std::make_unique<FakeTextMedia>(mediaScale);
    media->samples.push_back({INT32_MIN, INT32_MAX, std::move(text)});
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::move(name), std::move(media)));
    return *tracks_.back();
  }
  FakeTrack& AddTrackWithoutMedia(host::TrackID id, std::string name = {}) {
    tracks_.push_back(std::make_unique<FakeTrack>(id, std::move(name), nullptr));
    return *tracks_.back();
  }
  FakeTrack& Track(host::TrackID id) { return static_cast<FakeTrack&>(*TrackByID(id)); }

  int32_t timeScale = 600;
  int32_t currentTime = 0;

 private:
  std::vector<std::unique_ptr<FakeTrack>> tracks_;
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

class FakeController : public host::Controller {
 public:
  bool FetchInteger(const host::ParameterRequest& request, int32_t& value) override {
    const Parameter* parameter = Serve(request, 'i');
    if (!parameter) return false;
    if (auto* integer = std::get_if<int32_t>(parameter)) value = *integer;
    if (auto* number = std::get_if<float>(parameter)) value = static_cast<int32_t>(std::trunc(*number));
    if (auto* text = std::get_if<std::string>(parameter)) value = static_cast<int32_t>(std::strtol(text->c_str(), nullptr, 10));
    return true;
  }
  bool FetchFloat(const host::ParameterRequest& request, float& value) override {
    const Parameter* parameter = Serve(request, 'f');
    if (!parameter) return false;
    if (auto* integer = std::get_if<int32_t>(parameter)) value = static_cast<float>(*integer);
    if (auto* number = std::get_if<float>(parameter)) value = *number;
    if (auto* text = std::get_if<std::string>(parameter)) value = std::strtof(text->c_str(), nullptr);
    return true;
  }
  bool FetchText(const host::ParameterRequest& request, std::string& text) override {
    const Parameter* parameter = Serve(request, 's');
    if (!parameter) return false;
    if (auto* integer = std::get_if<int32_t>(parameter)) text = std::to_string(*integer);
    if (auto* number = std::get_if<float>(parameter)) text = std::to_string(*number);
    if (auto* bytes = std::get_if<std::string>(parameter)) text = *bytes;
    return true;
  }
  void ShowMessage(std::string_view piece) override { shown.emplace_back(piece); }

  // Served by index, from 1: parameters[0] is parameter 1.
  std::vector<Parameter> parameters;
  // The action being sent; a fetch for any other action is a fault of the dispatcher.
  const platform::AtomContainer* expectedContainer = nullptr;
  platform::Atom expectedAction = platform::kNoAtom;

  std::vector<FetchRecord> fetches;
  std::vector<std::string> shown;

 private:
  const Parameter* Serve(const host::ParameterRequest& request, char type) {
    fetches.push_back({request.index, type});
    EXPECT_EQ(request.container, expectedContainer);
    EXPECT_EQ(request.action, expectedAction);
    if (request.index < 1 || static_cast<size_t>(request.index) > parameters.size()) return nullptr;
    const Parameter& parameter = parameters[request.index - 1];
    if (std::holds_alternative<std::monostate>(parameter)) return nullptr;
    return &parameter;
  }
};

// ---- desktop services ----

class FakeClock : public host::Clock {
 public:
  uint32_t Ticks() const override { return ticks; }
  uint32_t SecondsSince1904() const override { return seconds; }
  uint32_t ticks = 0;
  uint32_t seconds = 0;
};

class FakeSystemInfo : public host::SystemInfo {
 public:
  int32_t ProcessorSpeedMHz() const override { return processorSpeedMHz; }
  std::optional<uint64_t> FreeDiskBytes() const override { return freeDiskBytes; }
  std::optional<std::string> HostProcessName() const override { return hostProcessName; }
  int32_t SystemScriptLanguage() const override { return language; }
  void Beep() override { ++beeps; }

  int32_t processorSpeedMHz = 0;
  std::optional<uint64_t> freeDiskBytes;
  std::optional<std::string> hostProcessName;
  int32_t language = 0;
  int beeps = 0;
};

class FakeClipboard : public host::Clipboard {
 public:
  bool HoldsText() const override { return text.has_value(); }
  std::optional<std::string> Text() const override { return text; }
  void Clear() override { text.reset(); }
  void PutText(std::string_view bytes) override { text = std::string(bytes); }
  std::optional<std::string> text;
};

class FakeEventLoop : public host::EventLoop {
 public:
  TimerID InstallTimer(double firstDelay, double interval, std::function<void()> fire) override {
    installed.push_back({nextID, firstDelay, interval, std::move(fire)});
    return nextID++;
  }
  void RemoveTimer(TimerID timer) override { removed.push_back(timer); }

  struct Timer {
    TimerID id;
    double firstDelay;
    double interval;
    std::function<void()> fire;
  };
  std::vector<Timer> installed;
  std::vector<TimerID> removed;
  TimerID nextID = 1;
};

class FakeHost : public host::Host {
 public:
  host::Clock& GetClock() override { return clock; }
  host::SystemInfo& GetSystemInfo() override { return system; }
  host::Clipboard& GetClipboard() override { return clipboard; }
  host::EventLoop& GetEventLoop() override { return events; }

  FakeClock clock;
  FakeSystemInfo system;
  FakeClipboard clipboard;
  FakeEventLoop events;
};

class FakeInstance : public host::ComponentInstance {
 public:
  explicit FakeInstance(host::Host& host) : host_(host) {}
  void SetStorage(void* data) override {
    storage = data;
    ++setStorageCalls;
  }
  host::Host& GetHost() override { return host_; }

  void* storage = nullptr;
  int setStorageCalls = 0;

 private:
  host::Host& host_;
};

// Records the IDs exactly as they arrive; a missing ID is recorded as nothing.
class FakeCookieStore : public CookieStore {
 public:
  struct Call {
    std::optional<std::string> applicationID;
    std::optional<std::string> dataID;
    std::string text;
  };

  void StoreCookie(const char* applicationID, const char* dataID, std::string text) override {
    stored.push_back({Optional(applicationID), Optional(dataID), text});
    if (applicationID && dataID && *applicationID && *dataID) cookies[{applicationID, dataID}] = std::move(text);
  }
  std::optional<std::string> ReadCookie(const char* applicationID, const char* dataID) override {
    read.push_back({Optional(applicationID), Optional(dataID), {}});
    if (!applicationID || !dataID) return std::nullopt;
    auto it = cookies.find({applicationID, dataID});
    if (it == cookies.end()) return std::nullopt;
    return it->second;
  }
  void Save() override { ++saves; }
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
      : PeloObject(context), typeCode_(typeCode), label_(std::move(label)), deaths_(deaths) {}
  ~Probe() override {
    if (deaths_) deaths_->push_back(label_);
  }

  ObjectRef Clone() const override {
    auto* copy = new Probe(Context(), typeCode_, label_ + "'", deaths_);
    CopyObjectBase(*copy);
    copy->track_ = track_;
    return ObjectRef(copy);
  }
  uint32_t GetTypeCode() const override { return typeCode_; }
  int32_t Compare(const PeloObject* other) const override {
    const auto* probe = dynamic_cast<const Probe*>(other);
    return probe ? label_.compare(probe->label_) : 1;
  }
  int32_t GetStorage() override { return static_cast<int32_t>(label_.size()); }
  std::string GetStorageText() const override { return "<Probe><Label>" + label_ + "</Label></Probe>"; }
  void SetFromObject(PeloObject* other) override {
    ++setFromObjectCalls;
    setFrom = other;
  }
  void SetFromString(std::string_view text) override {
    label_.clear();
    ParseStorageText(text);
  }
  const char* GetMessagePrefix() const override { return "PROBE::"; }
  const char* GetTypeName() const override { return "Probe"; }
  void ReadChildTag(const LXMLTag& tag) override {
    if (tag.Name() == "Label") label_ = tag.Content();
  }
  TrackRef ResolveTrackTarget() override { return track_ ? TrackRef{Movie(), track_} : TrackRef{}; }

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

 private:
  uint32_t typeCode_;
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

// 'actn' 1 holding a 'whic' leaf with the given bytes (none: no 'whic' atom) and one
// 'TARG' leaf per (parameter index, track ID).
inline WiredAction BuildAction(std::optional<std::vector<uint8_t>> whichBytes,
                               const std::vector<std::pair<int32_t, host::TrackID>>& targets = {}) {
  platform::AtomTreeBuilder builder;
  auto action = builder.AddChild(platform::AtomTreeBuilder::kRoot, FourCC("actn"), 1);
  if (whichBytes) builder.AddLeaf(action, FourCC("whic"), 1, *whichBytes);
  for (const auto& [index, track] : targets) builder.AddLeaf(action, FourCC("TARG"), index, BigEndian(static_cast<uint32_t>(track)));
  return {builder.Build(), builder.AtomOf(action)};
}

class ComponentFixture : public ::testing::Test {
 protected:
  static constexpr host::TrackID kCallingTrack = 1;

  ComponentFixture() {
    movie.AddSpriteTrack(kCallingTrack);
    target.movie = &movie;
    target.controller = &controller;
    target.defaultTrack = movie.TrackByID(kCallingTrack);
  }
  ~ComponentFixture() override { Close(); }

  void SetUp() override { ASSERT_EQ(Open(), result::kNoError); }

  ComponentResult Call(int16_t selector, uintptr_t first = 0) {
    ComponentParameters params;
    params.what = selector;
    params.params[0] = first;
    return PeloComponent(params, instance.storage);
  }
  ComponentResult Open() { return Call(selector::kOpen, reinterpret_cast<uintptr_t>(static_cast<host::ComponentInstance*>(&instance))); }
  void Close() {
    if (!instance.storage) return;
    Call(selector::kClose);
    instance.storage = nullptr;
  }

  PeloGlobals& Globals() { return *static_cast<PeloGlobals*>(instance.storage); }
  ObjectContext& Context() { return *Globals().context; }

  // Sends one wired action through the entry point; the controller serves `parameters`.
  ComponentResult Send(uint32_t code, std::vector<Parameter> parameters = {},
                       const std::vector<std::pair<int32_t, host::TrackID>>& targets = {}) {
    return SendAction(BuildAction(BigEndian(code), targets), std::move(parameters));
  }
  ComponentResult SendAction(const WiredAction& action, std::vector<Parameter> parameters = {}) {
    controller.parameters = std::move(parameters);
    controller.expectedContainer = &action.container;
    controller.expectedAction = action.action;
    ComponentParameters params;
    params.what = selector::kExecuteWiredAction;
    params.params[0] = reinterpret_cast<uintptr_t>(&action.container);
    params.params[1] = static_cast<uintptr_t>(action.action);
    params.params[2] = reinterpret_cast<uintptr_t>(&target);
    return PeloComponent(params, instance.storage);
  }

  void SetMessageLevel(int32_t level) { Send(FourCC("W006"), {level}); }

  // A sprite variable of a track, as last written; nothing when it never was.
  std::optional<VariableValue> Variable(host::TrackID track, int32_t id) {
    auto& variables = movie.Track(track).Sprite().variables;
    auto it = variables.find(id);
    if (it == variables.end()) return std::nullopt;
    return it->second;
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

  FakeHost host;
  FakeInstance instance{host};
  FakeMovie movie;
  FakeController controller;
  host::TargetRecord target;
  std::vector<std::string> deaths;  // labels of destroyed probes, in order
};

}  // namespace pelo::component_testing
