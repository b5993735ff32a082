// The cookie commands of a component instance whose host has a preferences folder: the
// global cookie commands, the generic cookie commands of every class, and cookies copied
// into a text track and back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "component/entry.h"
#include "component/globals.h"
#include "component_fixture.h"
#include "storage/cookie_track.h"
#include "storage/shared_cookie_store.h"

namespace pelo {
namespace {

namespace fs = std::filesystem;
using component_testing::BigEndian;
using component_testing::BuildAction;
using component_testing::Parameter;
using component_testing::RecordingController;
using component_testing::TestMovie;
using platform::FourCC;
using player::VariableValue;

constexpr uint32_t kNow = 3'600'000'000u;
constexpr host::TrackID kCallingTrack = 1;
constexpr host::TrackID kPlainTextTrack = 2;  // the player's text track, which takes no edits
constexpr host::TrackID kEditableTrack = 3;
constexpr int32_t kTarget = 0x12000001;
constexpr int32_t kList = 0x18000001;
constexpr int32_t kDate = 0x1B000001;
constexpr int32_t kOtherDate = 0x1B000002;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The player's host with a preferences folder of the test's own (the player has none yet).
class PreferencesHost final : public player::PlayerHost {
 public:
  explicit PreferencesHost(std::ostream& out) : PlayerHost({}, kNow, out) {}
  std::optional<fs::path> PreferencesFolder() override { return folder; }
  std::optional<fs::path> folder;
};

// A text media that takes samples within an edit session, and a track over it that
// maps track time to media time by the segments inserted into it. Every edit is logged.
class EditableTextMedia final : public host::TextMedia {
 public:
  explicit EditableTextMedia(std::vector<std::string>& log) : log_(log) {}

  host::MediaType Type() const override { return type; }
  int32_t TimeScale() const override { return timeScale; }
  std::optional<std::string> TextAt(int32_t) const override { return std::nullopt; }
  bool ReplaceTextAt(int32_t, std::string_view) override { return false; }
  std::optional<std::string> SampleText(int32_t) const override { return std::nullopt; }
  int32_t SampleCount() const override { return static_cast<int32_t>(samples.size()); }
  std::optional<host::MediaSample> ReadSample(host::TimeValue mediaTime) const override {
    for (const host::MediaSample& sample : samples)
      if (mediaTime >= sample.mediaTime && mediaTime < sample.mediaTime + std::max(sample.duration, 1)) return sample;
    return std::nullopt;
  }
  bool BeginEdits() override {
    log_.push_back("BeginEdits");
    editing_ = editable;
    return editable;
  }
  void EndEdits() override {
    log_.push_back("EndEdits");
    editing_ = false;
  }
  std::optional<host::TimeValue> AddSample(std::span<const uint8_t> data, host::TimeValue duration,
                                           std::span<const uint8_t> description) override {
    log_.push_back("AddSample " + std::to_string(duration));
    if (!editing_ || refusesSamples) return std::nullopt;
    AppendSample(data, duration, description);
    return samples.back().mediaTime;
  }
  void AppendSample(std::span<const uint8_t> data, host::TimeValue duration, std::span<const uint8_t> description) {
    samples.push_back({{data.begin(), data.end()}, end, duration, {description.begin(), description.end()}});
    end += duration;
  }

  host::MediaType type = FourCC("text");
  int32_t timeScale = 1000;
  bool editable = true;
  bool refusesSamples = false;
  host::TimeValue end = 5000;  // where the next sample goes: the media holds others before
  std::vector<host::MediaSample> samples;

 private:
  std::vector<std::string>& log_;
  bool editing_ = false;
};

class EditableTrack final : public host::Track {
 public:
  explicit EditableTrack(const host::Movie& movie) : movie_(movie) {}

  host::TrackID ID() const override { return kEditableTrack; }
  std::string Name() const override { return {}; }
  host::Media* GetMedia() override { return hasMedia ? &media : nullptr; }
  std::optional<host::TimeValue> MediaTimeOf(host::TimeValue trackTime) const override {
    log.push_back("MediaTimeOf " + std::to_string(trackTime));
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
      if (trackTime >= segment->start && trackTime < segment->start + segment->duration)
        return segment->mediaTime + (trackTime - segment->start) * media.timeScale / movie_.TimeScale();
    }
    return std::nullopt;
  }
  bool DeleteSegment(host::TimeValue start, host::TimeValue duration) override {
    log.push_back("DeleteSegment " + std::to_string(start) + " " + std::to_string(duration));
    return true;
  }
  bool InsertMedia(host::TimeValue start, host::TimeValue mediaTime, host::TimeValue mediaDuration,
                   host::Fixed rate) override {
    log.push_back("InsertMedia " + std::to_string(start) + " " + std::to_string(mediaTime) + " " +
                  std::to_string(mediaDuration) + " " + std::to_string(rate));
    segments.push_back({start, mediaDuration * movie_.TimeScale() / media.timeScale, mediaTime});
    return true;
  }

  struct Segment {
    host::TimeValue start;  // track time
    host::TimeValue duration;
    host::TimeValue mediaTime;
  };
  mutable std::vector<std::string> log;
  EditableTextMedia media{log};
  bool hasMedia = true;
  std::vector<Segment> segments;

 private:
  const host::Movie& movie_;
};

class EditableMovie final : public TestMovie {
 public:
  host::Track* TrackByID(host::TrackID id) override {
    return id == kEditableTrack ? &editable : TestMovie::TrackByID(id);
  }
  EditableTrack editable{*this};
};

class CookieCommandTest : public testing::Test {
 protected:
  CookieCommandTest() : host(printed) {
    std::string pattern = (fs::temp_directory_path() / "pelo-cookie-commands-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    root = pattern;
    host.folder = root / "Preferences";
    movie.AddSpriteTrack(kCallingTrack);
    movie.AddTextTrack(kPlainTextTrack, "shown");
    target.movie = &movie;
    target.controller = &controller;
    target.defaultTrack = movie.TrackByID(kCallingTrack);
  }
  ~CookieCommandTest() override {
    first.Close();
    second.Close();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  void SetUp() override { ASSERT_EQ(first.Open(), result::kNoError); }

  void Send(player::PlayerInstance& instance, uint32_t code, std::vector<Parameter> parameters = {}) {
    if (!instance.IsOpen()) {
      ASSERT_EQ(instance.Open(), result::kNoError);
    }
    const component_testing::WiredAction action = BuildAction(BigEndian(code), {}, parameters);
    controller.expectedContainer = &action.container;
    controller.expectedAction = action.action;
    instance.Execute(action.container, action.action, target);
  }
  void Send(uint32_t code, std::vector<Parameter> parameters = {}) { Send(first, code, std::move(parameters)); }

  std::optional<VariableValue> Variable(int32_t id) { return movie.Sprite(kCallingTrack).Variable(id); }
  static std::optional<VariableValue> Number(float value) { return VariableValue(value); }
  CookieStore* Store(player::PlayerInstance& instance) {
    return static_cast<PeloGlobals*>(instance.Storage())->context->cookieStore;
  }
  fs::path CookieFile() const { return *host.folder / SharedCookieStore::kFileName; }
  std::string ShownText() const {
    std::string text;
    for (const std::string& piece : controller.shown) text += piece;
    return text;
  }
  // A Target that resolves to the track with that ID.
  void TargetTrack(host::TrackID id) { Send(FourCC("W312"), {kTarget, id}); }

  fs::path root;
  std::ostringstream printed;
  PreferencesHost host;
  player::PlayerInstance first{host};
  player::PlayerInstance second{host};
  EditableMovie movie;
  RecordingController controller;
  host::TargetRecord target;
};

// ---- the store of an instance ----

TEST_F(CookieCommandTest, AnInstanceKeepsItsCookiesInThePreferencesFolder) {
  auto* store = dynamic_cast<SharedCookieStore*>(Store(first));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->FilePath(), CookieFile());
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  EXPECT_FALSE(fs::exists(CookieFile()));
  Send(FourCC("W002"));
  EXPECT_NE(ReadFile(CookieFile()).find("<count><data>42</data>"), std::string::npos) << ReadFile(CookieFile());
}

TEST_F(CookieCommandTest, AHostWithoutAPreferencesFolderKeepsNoCookies) {
  host.folder.reset();
  Send(second, FourCC("W006"), {1});
  EXPECT_EQ(Store(second), nullptr);
  Send(second, FourCC("W004"), {std::string("app"), std::string("count"), 42});
  Send(second, FourCC("W002"));
  Send(second, FourCC("W003"));
  Send(second, FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(0));
  Send(second, FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  Send(second, FourCC("WC02"), {kDate, std::string("app"), std::string("date")});
  EXPECT_EQ(ShownText(), "DATE::StoreInCookie Error: Bad Cookies.\rDATE::SetFromCookie Error: Bad Cookies.\r");
}

TEST_F(CookieCommandTest, SetCookieKeepsTheDecimalTextOfA32BitNumber) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {{42, "42"}, {0, "0"}, {-1, "-1"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    Send(FourCC("W004"), {std::string("app"), std::string("value"), c.value});
    EXPECT_EQ(Store(first)->ReadCookie("app", "value"), c.text) << c.value;
  }
  // Missing or empty IDs store nothing.
  Send(FourCC("W004"), {std::string(""), std::string("value"), 1});
  Send(FourCC("W004"), {std::string("app"), std::string(""), 1});
  Send(FourCC("W004"), {std::string("app")});
  EXPECT_EQ(Store(first)->WriteCookieDocument(nullptr).find("<value><data>1</data>"), std::string::npos);
}

TEST_F(CookieCommandTest, GetCookieReadsTheLeadingDecimalNumber) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {
      {"42", 42},
      {"  -17 apples", -17},
      {"\t+5", 5},
      {"12.9", 12},
      {"0x1F", 0},
      {"99999999999", 2147483647.0f},  // beyond 32 bits it stops at the limit
      {"-99999999999", -2147483648.0f},
      {"apples", 0},
      {"- 3", 0},
      {"<Date><Time>5</Time><Local>1</Local></Date>", 0},
  };
  int32_t variable = 10;
  for (const Case& c : cases) {
    Store(first)->StoreCookie("app", "value", c.text);
    Send(FourCC("W005"), {std::string("app"), std::string("value"), variable});
    EXPECT_EQ(Variable(variable), Number(c.value)) << c.text;
    ++variable;
  }
  // No such cookie, or no IDs: 0, still written.
  movie.Sprite(kCallingTrack).SetActionVariable(30, 7);
  movie.Sprite(kCallingTrack).SetActionVariable(31, 7);
  Send(FourCC("W005"), {std::string("app"), std::string("none"), 30});
  Send(FourCC("W005"), {std::string(""), std::string("value"), 31});
  EXPECT_EQ(Variable(30), Number(0));
  EXPECT_EQ(Variable(31), Number(0));
}

// A cookie outlives its instance: the close saves, and the next instance reads the file.
TEST_F(CookieCommandTest, CookiesOutliveTheInstanceThatStoredThem) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), -7});
  Send(FourCC("WC11"), {kDate, 28, 2, 1850});
  Send(FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  first.Close();
  Send(second, FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(-7));
  Send(second, FourCC("WC02"), {kOtherDate, std::string("app"), std::string("date")});
  Send(second, FourCC("WC1>"), {kOtherDate, 11});
  EXPECT_EQ(Variable(11), Number(1850));
  Send(second, FourCC("WC11"), {kOtherDate, 1, 1, 2100});
  Send(second, FourCC("WC03"), {kOtherDate, std::string("app"), std::string("date")});
  second.Close();
  Send(first, FourCC("WC02"), {kDate, std::string("app"), std::string("date")});  // a new instance
  Send(first, FourCC("WC1>"), {kDate, 12});
  EXPECT_EQ(Variable(12), Number(2100));
}

// Within 600 ticks an instance does not look at the file again, unless LoadCookies asks.
TEST_F(CookieCommandTest, LoadCookiesReadsWhatAnotherInstanceSaved) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 1});
  Send(FourCC("W002"));
  Send(second, FourCC("W004"), {std::string("app"), std::string("count"), 2});
  Send(second, FourCC("W002"));
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(1));
  Send(FourCC("W003"));
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 11});
  EXPECT_EQ(Variable(11), Number(2));
}

// ---- cookies in a text track ----

// The description, byte for byte, as other hosts read it.
TEST(CookieSampleDescriptionTest, IsATextDescriptionOf66Bytes) {
  const std::array<uint8_t, 66> expected = {
      0, 0, 0, 66,  't', 'e', 'x', 't',                   // size, data format
      0, 0, 0, 0,   0,   0,   0,   0,                     // reserved, data reference index
      0, 0, 0, 0,   0xFF, 0xFF, 0xFF, 0xFE,               // display flags, justification -2
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                 // white
      0, 0, 0, 0, 0, 0, 0, 0,                             // text box
      0, 0, 0, 0,   0, 16, 0, 3, 0, 0, 0, 0, 0, 12,       // start, height, ascent, font, face, size
      0, 0, 0, 0, 0, 0,                                   // black
      6, 'g', 'e', 'n', 'e', 'v', 'a', 0};
  EXPECT_EQ(CookieSampleDescription(), expected);
}

TEST(CookieSampleTextTest, CountsInFrontAndReadsOnlyWhatTheSampleHolds) {
  EXPECT_EQ(TextSampleOf("ab"), (std::vector<uint8_t>{0, 2, 'a', 'b'}));
  EXPECT_EQ(TextSampleOf(std::string(kMaxCookieSampleText, 'x'))->size(), kMaxCookieSampleText + 2);
  EXPECT_EQ(TextSampleOf(std::string(kMaxCookieSampleText + 1, 'x')), std::nullopt);

  struct Case {
    std::vector<uint8_t> sample;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {{0, 2, 'a', 'b', 's', 't', 'y', 'l'}, "ab"},  // what follows the text is not text
      {{0, 9, 'a', 'b'}, "ab"},                      // a count beyond the sample
      {{0xFF, 0xFF}, ""},
      {{0, 0}, ""},
      {{0}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOfSample(c.sample), c.text) << c.sample.size();
}

TEST_F(CookieCommandTest, SaveCookiesToTrackReplacesTheSegmentWithOneSample) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  Send(FourCC("W004"), {std::string("other"), std::string("count"), 1});
  TargetTrack(kEditableTrack);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 300, 1200});
  EditableTrack& track = movie.editable;
  // 1200 movie units of 1/600 s are 2000 of the media's 1/1000 s.
  EXPECT_EQ(track.log, (std::vector<std::string>{"BeginEdits", "AddSample 2000", "DeleteSegment 300 1200",
                                                 "InsertMedia 300 5000 2000 65536", "EndEdits"}));
  ASSERT_EQ(track.media.samples.size(), 1u);
  const host::MediaSample& sample = track.media.samples[0];
  const std::string time = std::to_string(kNow);
  const std::string document = "<KRO_Cookies><app>\n<KRO_Cookie_WriteTime>" + time +
                               "</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>" + time +
                               "</KRO_Cookie_ReadTime>\n<count><data>42</data><KRO_Cookie_WriteTime>" + time +
                               "</KRO_Cookie_WriteTime></count>\n</app>\n</KRO_Cookies>";
  EXPECT_EQ(TextOfSample(sample.data), document);
  EXPECT_EQ(sample.data.size(), document.size() + 2);
  const std::array<uint8_t, kCookieSampleDescriptionSize> description = CookieSampleDescription();
  EXPECT_TRUE(std::equal(sample.description.begin(), sample.description.end(), description.begin(),
                         description.end()));
}

TEST_F(CookieCommandTest, SaveCookiesToTrackChangesNothingWhereItCannotWriteOneSample) {
  struct Case {
    const char* what;
    std::vector<std::string> log;
    bool medialess = false;
    bool notText = false;
    bool uneditable = false;
    bool refusesSamples = false;
    bool tooLong = false;
    const char* applicationID = "app";
  };
  const Case cases[] = {
      {"a track without media", {}, true},
      {"media that is not text", {}, false, true},
      {"an empty application ID", {}, false, false, false, false, false, ""},
      {"a document too long for one sample", {}, false, false, false, false, true},
      {"media that cannot be edited", {"BeginEdits"}, false, false, true},
      {"media that refuses the sample", {"BeginEdits", "AddSample 1000", "EndEdits"}, false, false, false, true},
  };
  for (const Case& c : cases) {
    EditableTrack& track = movie.editable;
    track.log.clear();
    track.hasMedia = !c.medialess;
    track.media.type = c.notText ? FourCC("sprt") : FourCC("text");
    track.media.editable = !c.uneditable;
    track.media.refusesSamples = c.refusesSamples;
    Store(first)->StoreCookie("app", "data", c.tooLong ? std::string(kMaxCookieSampleText, 'x') : "short");
    TargetTrack(kEditableTrack);
    Send(FourCC("W00V"), {kTarget, std::string(c.applicationID), 0, 600});
    EXPECT_EQ(track.log, c.log) << c.what;
    EXPECT_TRUE(track.media.samples.empty()) << c.what;
  }
}

TEST_F(CookieCommandTest, CookiesInATrackNeedATargetThatResolves) {
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 42});
  Send(FourCC("W914"), {kList});
  Send(FourCC("W00V"), {kList, std::string("app"), 0, 600});       // not a Target
  TargetTrack(99);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 0, 600});     // no such track
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});
  TargetTrack(kPlainTextTrack);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 0, 600});     // a track that takes no edits
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});          // nor holds a cookie document
  EXPECT_TRUE(movie.editable.log.empty());
  EXPECT_EQ(Store(first)->ReadCookie("app", "count"), "42");
}

// The track's container replaces the store's whatever its times; other applications'
// containers in the document are left out.
TEST_F(CookieCommandTest, LoadCookiesFromTrackTakesTheApplicationsContainer) {
  movie.SetClock(1200, 0);  // movie time in 1/1200 s
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 1});
  const std::string document =
      "<KRO_Cookies><app>\n<KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>5"
      "</KRO_Cookie_ReadTime>\n<count><data>-12</data><KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime></count>\n"
      "</app>\n<other>\n<KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime>\n<KRO_Cookie_ReadTime>5</KRO_Cookie_ReadTime>\n"
      "<x><data>3</data><KRO_Cookie_WriteTime>5</KRO_Cookie_WriteTime></x>\n</other>\n</KRO_Cookies>";
  EditableTrack& track = movie.editable;
  track.media.AppendSample(*TextSampleOf(document), 1000, CookieSampleDescription());
  track.segments.push_back({1200, 2400, 5000});  // movie 1200..3600 shows the sample
  TargetTrack(kEditableTrack);
  Send(FourCC("W00W"), {kTarget, std::string("app"), 900});  // 1.5 s: movie time 1800
  EXPECT_EQ(track.log, (std::vector<std::string>{"MediaTimeOf 1800"}));
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 10});
  EXPECT_EQ(Variable(10), Number(-12));
  Send(FourCC("W005"), {std::string("other"), std::string("x"), 11});
  EXPECT_EQ(Variable(11), Number(0));

  // A time the track shows nothing at reads nothing.
  Send(FourCC("W004"), {std::string("app"), std::string("count"), 2});
  Send(FourCC("W00W"), {kTarget, std::string("app"), 0});
  Send(FourCC("W005"), {std::string("app"), std::string("count"), 12});
  EXPECT_EQ(Variable(12), Number(2));
}

TEST_F(CookieCommandTest, CookiesGoIntoATrackAndComeBack) {
  Send(FourCC("WC11"), {kDate, 1, 7, 2050});
  Send(FourCC("WC03"), {kDate, std::string("app"), std::string("date")});
  TargetTrack(kEditableTrack);
  Send(FourCC("W00V"), {kTarget, std::string("app"), 600, 600});
  Send(FourCC("WC11"), {kOtherDate, 1, 1, 1850});
  Send(FourCC("WC03"), {kOtherDate, std::string("app"), std::string("date")});
  Send(FourCC("W00W"), {kTarget, std::string("app"), 900});
  Send(FourCC("WC02"), {kOtherDate, std::string("app"), std::string("date")});
  Send(FourCC("WC1>"), {kOtherDate, 10});
  EXPECT_EQ(Variable(10), Number(2050));
}

}  // namespace
}  // namespace pelo
