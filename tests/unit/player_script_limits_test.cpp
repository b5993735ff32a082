// The bounds of what a script may describe: the check pass refuses the line that goes one
// past a bound, naming the bound, and takes a script that reaches it exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "player/model/vr_world.h"
#include "player/script/script.h"

namespace pelo::player {
namespace {

using namespace script_limits;

constexpr size_t kMaxNodes = PlayerVRInstance::kMaxNodes;
constexpr size_t kMaxHotSpots = PlayerVRInstance::kMaxHotSpots;
constexpr size_t kMaxVRText = PlayerVRInstance::kMaxTextLength;

// A script written line by line, numbering its lines as the checker does.
class Lines {
 public:
  explicit Lines(size_t expectedLines) { text_.reserve(expectedLines * 24); }

  // Appends the words as one line; its number.
  template <class... Words>
  int64_t Add(const Words&... words) {
    (Append(words), ...);
    text_ += '\n';
    return ++count_;
  }

  const std::string& Text() const { return text_; }

 private:
  void Append(std::string_view word) { text_ += word; }
  void Append(size_t number) { text_ += std::to_string(number); }

  std::string text_;
  int64_t count_ = 0;
};

// `count` things spread over as few groups as `perGroup` allows, starting each group
// with `open(group)` (from 1); `item(group, indexInGroup)` (from 1) writes each thing.
// The line of the last thing.
template <class Open, class Item>
int64_t Fill(size_t count, size_t perGroup, Open open, Item item) {
  int64_t last = 0;
  for (size_t k = 0; k < count; ++k) {
    if (k % perGroup == 0) open(k / perGroup + 1);
    last = item(k / perGroup + 1, k % perGroup + 1);
  }
  return last;
}

// What a case writes: the script and the line of its last bounded thing.
struct Written {
  std::string script;
  int64_t lastLine = 0;
};

struct LimitCase {
  const char* name;
  size_t limit;
  Written (*write)(size_t count);  // a script with `count` of the bounded things
  std::string message;             // for the line of thing limit + 1
};

// Movies: the root and `count - 1` external ones.
Written Movies(size_t count) {
  Lines lines(count);
  int64_t last = 0;
  for (size_t id = 2; id <= count; ++id) last = lines.Add("movie external id=", id);
  return {lines.Text(), last};
}

Written TracksInOneMovie(size_t count) {
  Lines lines(count);
  int64_t last = 0;
  for (size_t id = 1; id <= count; ++id) last = lines.Add("track ", id, " sprite");
  return {lines.Text(), last};
}

// Each movie as full as it may be, the root first, then external movies.
Written TracksInAllMovies(size_t count) {
  Lines lines(count + count / kMaxTracksPerMovie + 1);
  int64_t last = Fill(
      count, kMaxTracksPerMovie,
      [&](size_t movie) {
        if (movie > 1) lines.Add("movie external id=", movie);
      },
      [&](size_t, size_t track) { return lines.Add("track ", track, " none"); });
  return {lines.Text(), last};
}

Written SpritesInOneTrack(size_t count) {
  Lines lines(count + 1);
  lines.Add("track 1 sprite");
  int64_t last = 0;
  for (size_t id = 1; id <= count; ++id) last = lines.Add("sprite 1 ", id);
  return {lines.Text(), last};
}

Written SpritesInAllTracks(size_t count) {
  Lines lines(count + count / kMaxSpritesPerTrack + 1);
  int64_t last = Fill(
      count, kMaxSpritesPerTrack, [&](size_t track) { lines.Add("track ", track, " sprite"); },
      [&](size_t track, size_t sprite) { return lines.Add("sprite ", track, " ", sprite); });
  return {lines.Text(), last};
}

Written ImagesInOneTrack(size_t count) {
  Lines lines(count + 1);
  lines.Add("track 1 sprite");
  int64_t last = 0;
  for (size_t index = 1; index <= count; ++index) last = lines.Add("image 1 ", index);
  return {lines.Text(), last};
}

Written ImagesInAllTracks(size_t count) {
  Lines lines(count + count / kMaxImagesPerTrack + 1);
  int64_t last = Fill(
      count, kMaxImagesPerTrack, [&](size_t track) { lines.Add("track ", track, " sprite"); },
      [&](size_t track, size_t index) { return lines.Add("image ", track, " ", index); });
  return {lines.Text(), last};
}

// Sample lines of one text track, each a tenth of a second, so that they all fit in
// the movie's time.
Written SampleLinesInOneTrack(size_t count) {
  Lines lines(count + 1);
  lines.Add("track 1 text");
  int64_t last = 0;
  for (size_t k = 0; k < count; ++k) last = lines.Add("sample 1 duration=60 \"s\"");
  return {lines.Text(), last};
}

// samples= on sound tracks, each holding as many as a track may.
Written SampleCountsInAllTracks(size_t count) {
  Lines lines(count / kMaxSamplesPerTrack + 1);
  int64_t last = 0;
  size_t track = 0;
  for (size_t left = count; left > 0;) {
    size_t samples = std::min(left, kMaxSamplesPerTrack);
    last = lines.Add("track ", ++track, " sound samples=", samples);
    left -= samples;
  }
  return {lines.Text(), last};
}

// All but one sample given by samples=, the last by a sample line.
Written SampleLineAfterSampleCounts(size_t count) {
  Written written = SampleCountsInAllTracks(count - 1);
  written.script += "track 99999 text\nsample 99999 \"last\"\n";
  written.lastLine += 2;
  return written;
}

// One sample line whose text holds `count` bytes.
Written TextSampleBytes(size_t count) {
  return {"track 1 text\nsample 1 \"" + std::string(count, 'x') + "\"\n", 2};
}

Written NodesInOneTrack(size_t count) {
  Lines lines(count + 1);
  lines.Add("track 1 vr");
  int64_t last = 0;
  for (size_t id = 1; id <= count; ++id) last = lines.Add("node 1 ", id);
  return {lines.Text(), last};
}

// Hot spots of one vr track spread over two nodes, the first half on node 1: the bound
// is of the track, not of a node.
Written HotSpotsOverTwoNodes(size_t count) {
  Lines lines(count + 3);
  lines.Add("track 1 vr");
  lines.Add("node 1 1");
  lines.Add("node 1 2");
  int64_t last = 0;
  for (size_t k = 1; k <= count; ++k) last = lines.Add("hotspot 1 ", k <= kMaxHotSpots / 2 ? "1 " : "2 ", k);
  return {lines.Text(), last};
}

// Current nodes of one vr track; another vr track has its own current node, which
// counts for that track only.
Written CurrentNodes(size_t count) {
  Lines lines(count + 3);
  lines.Add("track 1 vr");
  lines.Add("track 2 vr");
  lines.Add("node 2 1 current");
  int64_t last = 0;
  for (size_t id = 1; id <= count; ++id) last = lines.Add("node 1 ", id, " current");
  return {lines.Text(), last};
}

template <const char* kLine>
Written VRTextBytes(size_t count) {
  return {std::string("track 1 vr\nnode 1 1\n") + kLine + "\"" + std::string(count, 'v') + "\"\n", 3};
}
constexpr char kNodeName[] = "node 1 2 name=";
constexpr char kNodeComment[] = "node 1 2 comment=";
constexpr char kHotSpotName[] = "hotspot 1 1 1 name=";
constexpr char kHotSpotComment[] = "hotspot 1 1 1 comment=";

std::string AtMost(std::string_view before, size_t limit, std::string_view after) {
  return std::string(before) + " at most " + std::to_string(limit) + " " + std::string(after);
}

class ScriptLimitTest : public testing::TestWithParam<LimitCase> {};

ScriptCheck Check(const std::string& script) {
  ScriptText source(script, "limits.pelo");
  return CheckScript(source);
}

TEST_P(ScriptLimitTest, OnePastTheLimitIsTheErrorOfItsLine) {
  const LimitCase& limit = GetParam();
  Written written = limit.write(limit.limit + 1);
  ScriptCheck check = Check(written.script);
  ASSERT_EQ(check.errors.Count(), 1u) << (check.errors.Empty() ? "no error" : check.errors.Reported()[0].message);
  EXPECT_EQ(check.errors.Reported()[0], (ScriptError{written.lastLine, limit.message}));
}

TEST_P(ScriptLimitTest, ExactlyTheLimitPasses) {
  const LimitCase& limit = GetParam();
  ScriptCheck check = Check(limit.write(limit.limit).script);
  EXPECT_TRUE(check.Passed()) << (check.errors.Empty() ? "read error" : check.errors.Reported()[0].message);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptLimitDeclared, ScriptLimitTest,
    testing::Values(
        LimitCase{"Movies", kMaxMovies, Movies, AtMost("a script describes", kMaxMovies, "movies")},
        LimitCase{"TracksPerMovie", kMaxTracksPerMovie, TracksInOneMovie,
                  AtMost("a movie holds", kMaxTracksPerMovie, "tracks")},
        LimitCase{"Tracks", kMaxTracks, TracksInAllMovies, AtMost("a script declares", kMaxTracks, "tracks")},
        LimitCase{"SpritesPerTrack", kMaxSpritesPerTrack, SpritesInOneTrack,
                  AtMost("a sprite track holds", kMaxSpritesPerTrack, "sprites")},
        LimitCase{"Sprites", kMaxSprites, SpritesInAllTracks, AtMost("a script declares", kMaxSprites, "sprites")},
        // An image index is 16-bit, so the index of the image past the bound is refused
        // before the count of the track is.
        LimitCase{"ImagesPerTrack", kMaxImagesPerTrack, ImagesInOneTrack,
                  "image index must be from 1 to " + std::to_string(kMaxImagesPerTrack) + ", got " +
                      std::to_string(kMaxImagesPerTrack + 1)},
        LimitCase{"Images", kMaxImages, ImagesInAllTracks, AtMost("a script declares", kMaxImages, "images")},
        LimitCase{"SampleLinesPerTrack", kMaxSamplesPerTrack, SampleLinesInOneTrack,
                  AtMost("a track holds", kMaxSamplesPerTrack, "samples")},
        LimitCase{"SampleCounts", kMaxSamples, SampleCountsInAllTracks,
                  AtMost("a script declares", kMaxSamples, "samples")},
        LimitCase{"SampleLineAfterSampleCounts", kMaxSamples, SampleLineAfterSampleCounts,
                  AtMost("a script declares", kMaxSamples, "samples")},
        LimitCase{"TextSampleBytes", kMaxTextSampleBytes, TextSampleBytes,
                  AtMost("a text sample holds", kMaxTextSampleBytes, "bytes")}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ScriptLimitVR, ScriptLimitTest,
    testing::Values(
        LimitCase{"NodesPerTrack", kMaxNodes, NodesInOneTrack, AtMost("a vr track holds", kMaxNodes, "nodes")},
        LimitCase{"HotSpotsPerTrack", kMaxHotSpots, HotSpotsOverTwoNodes,
                  AtMost("a vr track holds", kMaxHotSpots, "hot spots")},
        LimitCase{"CurrentNodes", 1, CurrentNodes, "track 1 has a current node already"},
        LimitCase{"NodeName", kMaxVRText, VRTextBytes<kNodeName>, AtMost("a node name holds", kMaxVRText, "bytes")},
        LimitCase{"NodeComment", kMaxVRText, VRTextBytes<kNodeComment>,
                  AtMost("a node comment holds", kMaxVRText, "bytes")},
        LimitCase{"HotSpotName", kMaxVRText, VRTextBytes<kHotSpotName>,
                  AtMost("a hot spot name holds", kMaxVRText, "bytes")},
        LimitCase{"HotSpotComment", kMaxVRText, VRTextBytes<kHotSpotComment>,
                  AtMost("a hot spot comment holds", kMaxVRText, "bytes")}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelo::player
