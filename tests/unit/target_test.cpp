// PeloTarget: how selectors resolve to movies, tracks and sprites, what each setter
// clears, the readers that fill selectors from what was resolved, caches that expire with
// the host's objects, chains of movie targets, and the storage text.

#include "targets/target.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "collections/list.h"
#include "component_fixture.h"
#include "host_doubles.h"
#include "objects/number.h"
#include "player/run/movie_set.h"

namespace pelo {
namespace {

using platform::FourCC;
using player::TrackKind;
using player::VariableValue;

// The name is optional, so a test can add a nameless track, such as the child's movie track. The
// last two members of the statement stay empty because no test here needs them.
player::TrackStatement TrackOf(host::TrackID id, TrackKind kind, std::string name = {}) {
  return {id, kind, std::move(name), {}, std::nullopt};
}

// A sprite track with sprites of these IDs and names, in this order.
player::PlayerTrack& AddSprites(player::PlayerMovie& movie, host::TrackID id,
                                std::vector<std::pair<int32_t, std::string>> sprites, std::string name = {}) {
  // The kind has to be kSprite, since the loop below goes straight through track.Sprite() to add
  // to that track's sprite media.
  player::PlayerTrack& track = movie.AddTrack(TrackOf(id, TrackKind::kSprite, std::move(name)));
  // The list was passed by value, so the names can be moved out of it. Adding in list order fixes
  // the sprite indexes, which count from 1: in the root movie, index 3 is sprite 30.
  for (auto& [spriteID, spriteName] : sprites) {
    player::SpriteTrackMedia::Sprite sprite;
    sprite.id = spriteID;
    sprite.name = std::move(spriteName);
    track.Sprite()->AddSprite(std::move(sprite));
  }
  return track;
}

// The text of a target with no selector set: the nine numbers are written even when they are 0,
// while the three names are left out. TargetText({}) builds the same string.
constexpr std::string_view kEmptyTarget =
    "<Target><TrackIndex>0</TrackIndex><TrackID>0</TrackID><TrackType>0</TrackType><TypeIndex>0</TypeIndex>"
    "<SpriteIndex>0</SpriteIndex><SpriteID>0</SpriteID><EventID>0</EventID><TweenID>0</TweenID>"
    "<MovieID>0</MovieID></Target>";

// A target's storage text with only these fields set.
std::string TargetText(const std::map<std::string, std::string>& fields) {
  // The tests compare this string with GetStorageText character by character, so the order of the
  // elements here must be the order the target writes: names first, then numbers. Values go in
  // without escaping, so a name with markup can't be built this way. A key that is not one of the
  // twelve field names is silently dropped.
  std::string text = "<Target>";
  for (const char* name : {"TrackName", "SpriteName", "MovieName"})
    if (fields.count(name)) text += "<" + std::string(name) + ">" + fields.at(name) + "</" + name + ">";
  for (const char* name : {"TrackIndex", "TrackID", "TrackType", "TypeIndex", "SpriteIndex", "SpriteID", "EventID",
                           "TweenID", "MovieID"}) {
    std::string value = fields.count(name) ? fields.at(name) : "0";
    text += "<" + std::string(name) + ">" + value + "</" + name + ">";
  }
  return text + "</Target>";
}

// The root movie of these tests:
//   1 'vide' "Video"   2 'sprt' "Sprites" (sprites 10 "ball", 20 "ballroom", 30 "Ball")
//   3 'vide' "video"   4 'moov' "Child" playing `child`   5 'moov' without a movie
//   6 without media "Empty"
// and the child movie: 1 'sprt' "Inner" (sprite 7 "inner"), 2 'moov' playing `grandchild`,
// whose only track is 1 'text' "Deepest".
class TargetTest : public ::testing::Test {
 protected:
  // The initialisers do the building. DescribeRoot fills the root and returns the movie its track
  // 4 plays, then DescribeChild fills that one and returns the movie below it. Members are
  // initialised in the order they are declared, so movies, root, child and grandchild must stay
  // declared in that order, or a movie would be described through an unbound reference.
  TargetTest() : root(movies.Root()), child(DescribeRoot()), grandchild(DescribeChild()) {
    grandchild.AddTrack(TrackOf(1, TrackKind::kText, "Deepest"));
    context.messageReportLevel = 1;
  }

  // Returns a target that belongs to the root movie and has the given storage text, or no
  // selectors when the text is empty. Loading text this way sets selectors without calling the
  // setters, which would resolve them and report failures at once.
  PeloTarget& NewTarget(std::string_view storageText = {}) {
    auto* target = new PeloTarget(&context);
    // The reference handed back stays good while more targets are made: when the vector grows it
    // moves its ObjectRefs, and the targets themselves stay where they are.
    held.emplace_back(target);
    target->SetMovie(&root);
    if (!storageText.empty()) target->SetFromString(storageText);
    // A new target starts a test step with no messages. This also drops what earlier targets
    // reported, so a test must read Messages() before it makes the next target.
    context.messages.Clear();
    return *target;
  }
  std::string Messages() const { return std::string(context.messages.Text()); }

  // The movie a movie track plays, new.
  player::PlayerMovie& Play(player::PlayerTrack& movieTrack) { return *movies.AddPlayed(movieTrack); }
  // The root's tracks; the child movie.
  player::PlayerMovie& DescribeRoot() {
    // This runs while the fixture's members are still being initialised, so it may use movies and
    // root but not child, grandchild or held.
    root.AddTrack(TrackOf(1, TrackKind::kVideo, "Video"));
    AddSprites(root, 2, {{10, "ball"}, {20, "ballroom"}, {30, "Ball"}}, "Sprites");
    root.AddTrack(TrackOf(3, TrackKind::kVideo, "video"));
    // Track 4 is given a movie to play and track 5 below is not, which gives the tests both kinds
    // of movie track.
    player::PlayerMovie& played = Play(root.AddTrack(TrackOf(4, TrackKind::kMovie, "Child")));
    root.AddTrack(TrackOf(5, TrackKind::kMovie, "No movie"));
    root.AddTrack(TrackOf(6, TrackKind::kNone, "Empty"));
    return played;
  }
  // The child's tracks; the grandchild movie.
  player::PlayerMovie& DescribeChild() {
    // Track IDs start again at 1 in this movie. Track 1 is a sprite track here and a video track
    // in the root, so a lookup in the wrong movie shows up as a wrong track or a missing sprite.
    AddSprites(child, 1, {{7, "inner"}}, "Inner");
    return Play(child.AddTrack(TrackOf(2, TrackKind::kMovie)));
  }

  // The order of these members matters twice: the movies are built from the ones above them, and
  // destruction runs the other way.
  ObjectContext context;
  std::ostringstream printed;
  player::MovieSet movies{printed, nullptr};
  player::PlayerMovie& root;
  player::PlayerMovie& child;
  player::PlayerMovie& grandchild;
  // Declared last, so it is destroyed first: the targets go while the context and the movies they
  // point to still exist.
  std::vector<ObjectRef> held;
};

// One failed track lookup adds exactly this text, ending in a carriage return. Failures at several
// levels are checked by joining such texts in the order they are reported.
constexpr std::string_view kTrackFailure = "TARGET::ResolveTrackTarget Error: Could not resolve target.\r";
constexpr std::string_view kSpriteFailure = "TARGET::ResolveSpriteTarget Error: Could not resolve target.\r";

// ---- resolution ----

TEST_F(TargetTest, TracksResolveByTheFirstSelectorSetAndTypeWithIndexWinsOverAll) {
  // Where a row sets several selectors, they point at different tracks, so the result tells which
  // one won.
  struct Case {
    const char* label;
    std::map<std::string, std::string> fields;
    host::TrackID expected;  // 0: none
  };
  // The root's video tracks are 1 and 3, so type 'vide' with index 2 gives track 3, and index 3
  // gives none. Its movie tracks are 4 and 5, so 'moov' with index 2 gives track 5, although the
  // ID and the index in that row both say 2. A type needs its index: alone it leaves the choice to
  // the ID.
  const Case cases[] = {
      {"by ID", {{"TrackID", "3"}}, 3},
      {"by index", {{"TrackIndex", "2"}}, 2},
      {"by name", {{"TrackName", "Child"}}, 4},
      {"names compare with case", {{"TrackName", "video"}}, 3},
      {"a name that only begins a track's name", {{"TrackName", "Vid"}}, 0},
      {"a name longer than the track's", {{"TrackName", "Videos"}}, 0},
      {"ID wins over index", {{"TrackID", "1"}, {"TrackIndex", "2"}}, 1},
      {"index wins over name", {{"TrackIndex", "2"}, {"TrackName", "Child"}}, 2},
      {"second video track", {{"TrackType", std::to_string(FourCC("vide"))}, {"TypeIndex", "2"}}, 3},
      {"type and index win over ID and index",
       {{"TrackID", "2"}, {"TrackIndex", "2"}, {"TrackType", std::to_string(FourCC("moov"))}, {"TypeIndex", "2"}},
       5},
      {"a type without index leaves the ID", {{"TrackID", "2"}, {"TrackType", std::to_string(FourCC("vide"))}}, 2},
      {"no third video track", {{"TrackType", std::to_string(FourCC("vide"))}, {"TypeIndex", "3"}}, 0},
      {"an ID the movie lacks", {{"TrackID", "99"}}, 0},
      {"an index past the end", {{"TrackIndex", "7"}}, 0},
      {"no selector at all", {}, 0},
  };
  for (const Case& c : cases) {
    PeloTarget& target = NewTarget(TargetText(c.fields));
    TrackRef resolved = target.ResolveTrackTarget();
    // No track in the movie has ID 0, so 0 can stand for a lookup that found nothing.
    EXPECT_EQ(resolved.track ? resolved.track->ID() : 0, c.expected) << c.label;
    EXPECT_EQ(Messages(), c.expected ? "" : kTrackFailure) << c.label;
  }
}

// Each row also names the track, because a sprite is looked up inside the track that the same
// target resolves.
TEST_F(TargetTest, SpritesResolveByIDIndexOrExactName) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> fields;
    int32_t expected;
  };
  // The three sprites have IDs 10, 20 and 30 at indexes 1, 2 and 3, so an ID can't be mistaken for
  // an index. The names "ball", "ballroom" and "Ball" differ by ending or by case, so a lookup
  // that ignored case or accepted a prefix would pick the wrong sprite or find one where none is
  // expected.
  const Case cases[] = {
      {"by ID", {{"TrackID", "2"}, {"SpriteID", "20"}}, 20},
      {"an ID the track lacks", {{"TrackID", "2"}, {"SpriteID", "21"}}, 0},
      {"by index", {{"TrackID", "2"}, {"SpriteIndex", "3"}}, 30},
      {"an index past the end", {{"TrackID", "2"}, {"SpriteIndex", "4"}}, 0},
      {"by name", {{"TrackID", "2"}, {"SpriteName", "ballroom"}}, 20},
      {"names compare with case", {{"TrackID", "2"}, {"SpriteName", "Ball"}}, 30},
      {"a name is not a prefix", {{"TrackID", "2"}, {"SpriteName", "ballr"}}, 0},
      {"no sprite selector", {{"TrackID", "2"}}, 0},
      {"a track that is not a sprite track", {{"TrackID", "1"}, {"SpriteID", "10"}}, 0},
  };
  for (const Case& c : cases) {
    PeloTarget& target = NewTarget(TargetText(c.fields));
    EXPECT_EQ(target.ResolveSpriteTarget(), c.expected) << c.label;
    // A failure gives the sprite message alone, even for the video track: that track itself was
    // found, so the track level has nothing to report.
    EXPECT_EQ(Messages(), c.expected ? "" : kSpriteFailure) << c.label;
  }
}

// ResolveSpriteTarget looks for the track first. Track 99 is missing, so the track message comes
// before the sprite message, and both are expected from a single call.
TEST_F(TargetTest, ASpriteOfATrackThatIsNotThereIsReportedByEachLevel) {
  PeloTarget& target = NewTarget(TargetText({{"TrackID", "99"}, {"SpriteID", "10"}}));
  EXPECT_EQ(target.ResolveSpriteTarget(), 0);
  EXPECT_EQ(Messages(), std::string(kTrackFailure) + std::string(kSpriteFailure));
}

// Track 6 exists, so the track level succeeds and only the sprite level reports. The sprite lookup
// has to cope with a track that has no media at all.
TEST_F(TargetTest, ATrackWithoutMediaHasNoSprites) {
  PeloTarget& target = NewTarget(TargetText({{"TrackID", "6"}, {"SpriteIndex", "1"}}));
  EXPECT_EQ(target.ResolveSpriteTarget(), 0);
  EXPECT_EQ(Messages(), kSpriteFailure);
}

// The predicates look at which fields are set and don't resolve anything: there is no track named
// "x", yet it counts as a track target.
TEST_F(TargetTest, PredicatesClassifyByTheSelectorsSet) {
  struct Case {
    std::map<std::string, std::string> fields;
    bool sprite;
    bool track;
  };
  // The lowest level set decides. A sprite selector turns a track target into a sprite target, and
  // an event or a tween makes it neither. A track type alone counts as a track target, although
  // resolving by type also needs the type index. A movie ID alone is neither.
  const Case cases[] = {
      {{}, false, false},
      {{{"TrackIndex", "1"}}, false, true},
      {{{"TrackType", "1"}}, false, true},
      {{{"TrackName", "x"}}, false, true},
      {{{"TrackIndex", "1"}, {"SpriteID", "3"}}, true, false},
      {{{"SpriteName", "x"}}, true, false},
      {{{"TrackIndex", "1"}, {"SpriteID", "3"}, {"EventID", "5"}}, false, false},
      {{{"TrackIndex", "1"}, {"TweenID", "5"}}, false, false},
      {{{"MovieID", "5"}}, false, false},
  };
  for (const Case& c : cases) {
    PeloTarget& target = NewTarget(TargetText(c.fields));
    EXPECT_EQ(target.IsSpriteTarget(), c.sprite) << TargetText(c.fields);
    EXPECT_EQ(target.IsTrackTarget(), c.track) << TargetText(c.fields);
  }
}

// For a track or a sprite the answer depends on whether it exists. An event or tween target
// answers true without that: sprite 11 is missing from track 2, and with an event ID added the
// same target can still resolve.
TEST_F(TargetTest, CanResolveAsksTheLevelTheTargetStandsFor) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> fields;
    bool expected;
  };
  const Case cases[] = {
      {"a sprite", {{"TrackID", "2"}, {"SpriteID", "10"}}, true},
      {"a sprite that is not there", {{"TrackID", "2"}, {"SpriteID", "11"}}, false},
      {"a track", {{"TrackName", "Empty"}}, true},
      {"a track that is not there", {{"TrackName", "empty"}}, false},
      {"an event of a sprite that is not there", {{"TrackID", "2"}, {"SpriteID", "11"}, {"EventID", "4"}}, true},
      {"a tween", {{"TweenID", "3"}}, true},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(NewTarget(TargetText(c.fields)).CanResolve(), c.expected) << c.label;
}

// ---- setters and what they clear ----

TEST_F(TargetTest, SettersClearTheLevelsBelowThem) {
  // All twelve fields are set, each number to a different value, so a field that a setter wrongly
  // keeps or wrongly clears changes the text.
  const std::string full = TargetText({{"TrackName", "t"},
                                       {"SpriteName", "s"},
                                       {"MovieName", "m"},
                                       {"TrackIndex", "1"},
                                       {"TrackID", "2"},
                                       {"TrackType", "3"},
                                       {"TypeIndex", "4"},
                                       {"SpriteIndex", "5"},
                                       {"SpriteID", "6"},
                                       {"EventID", "7"},
                                       {"TweenID", "8"},
                                       {"MovieID", "9"}});
  struct Case {
    const char* label;
    std::function<void(PeloTarget&)> set;
    std::map<std::string, std::string> after;
  };
  // The levels run movie, track, sprite, then event and tween. A track setter drops the other
  // track selectors and everything below but keeps the movie. A sprite setter keeps the track as
  // well. SetEventID drops just the tween, so 8 goes and sprite 5/6 stays, while SetTweenID drops
  // the sprite and the event. The movie setters sit at the top and clear the rest.
  const Case cases[] = {
      {"SetTrackOfIndex", [](PeloTarget& t) { t.SetTrackOfIndex(3); },
       {{"MovieName", "m"}, {"MovieID", "9"}, {"TrackIndex", "3"}}},
      {"SetTrackOfID", [](PeloTarget& t) { t.SetTrackOfID(4); },
       {{"MovieName", "m"}, {"MovieID", "9"}, {"TrackID", "4"}}},
      {"SetTrackNamed", [](PeloTarget& t) { t.SetTrackNamed("Video"); },
       {{"MovieName", "m"}, {"MovieID", "9"}, {"TrackName", "Video"}}},
      {"SetIndexedTrackOfType", [](PeloTarget& t) { t.SetIndexedTrackOfType(2, 77); },
       {{"MovieName", "m"}, {"MovieID", "9"}, {"TrackType", "77"}, {"TypeIndex", "2"}}},
      {"SetSpriteOfID", [](PeloTarget& t) { t.SetSpriteOfID(10); },
       {{"TrackName", "t"},
        {"MovieName", "m"},
        {"TrackIndex", "1"},
        {"TrackID", "2"},
        {"TrackType", "3"},
        {"TypeIndex", "4"},
        {"SpriteID", "10"},
        {"MovieID", "9"}}},
      {"SetSpriteNamed", [](PeloTarget& t) { t.SetSpriteNamed("ball"); },
       {{"TrackName", "t"},
        {"SpriteName", "ball"},
        {"MovieName", "m"},
        {"TrackIndex", "1"},
        {"TrackID", "2"},
        {"TrackType", "3"},
        {"TypeIndex", "4"},
        {"MovieID", "9"}}},
      {"SetEventID keeps the sprite", [](PeloTarget& t) { t.SetEventID(12); },
       {{"TrackName", "t"},
        {"SpriteName", "s"},
        {"MovieName", "m"},
        {"TrackIndex", "1"},
        {"TrackID", "2"},
        {"TrackType", "3"},
        {"TypeIndex", "4"},
        {"SpriteIndex", "5"},
        {"SpriteID", "6"},
        {"EventID", "12"},
        {"MovieID", "9"}}},
      {"SetTweenID clears the sprite and event", [](PeloTarget& t) { t.SetTweenID(13); },
       {{"TrackName", "t"},
        {"MovieName", "m"},
        {"TrackIndex", "1"},
        {"TrackID", "2"},
        {"TrackType", "3"},
        {"TypeIndex", "4"},
        {"TweenID", "13"},
        {"MovieID", "9"}}},
      {"SetMovieNamed clears everything else", [](PeloTarget& t) { t.SetMovieNamed("other", nullptr); },
       {{"MovieName", "other"}}},
      {"SetMovieID clears everything else", [](PeloTarget& t) { t.SetMovieID(44, nullptr); }, {{"MovieID", "44"}}},
      {"SetMovieTarget clears everything", [](PeloTarget& t) { t.SetMovieTarget(nullptr); }, {}},
  };
  for (const Case& c : cases) {
    PeloTarget& target = NewTarget(full);
    c.set(target);
    // TargetText writes 0 for a number that is not listed and leaves out a name that is not
    // listed, so this one comparison checks the cleared fields along with the kept ones.
    EXPECT_EQ(target.GetStorageText(), TargetText(c.after)) << c.label;
  }
}

// A setter resolves as soon as it has stored its selector, so a bad value is reported by the
// command that gave it. The selector is stored all the same, and CanResolve then answers false.
TEST_F(TargetTest, SettingAnUnresolvableSelectorReportsAtOnce) {
  PeloTarget& target = NewTarget();
  target.SetTrackNamed("video track");
  EXPECT_EQ(Messages(), kTrackFailure);
  EXPECT_FALSE(target.CanResolve());

  context.messages.Clear();
  target.SetTrackOfID(2);
  EXPECT_EQ(Messages(), "");
  // Track 2 has three sprites, so index 9 finds none. The track was found, so there is no track
  // message.
  target.SetSpriteOfIndex(9);
  EXPECT_EQ(Messages(), kSpriteFailure);
}

// Sprite 99 is missing, so the sprite target can't resolve. Setting an event keeps that sprite
// selector but changes what the target stands for, and the same missing sprite no longer matters.
TEST_F(TargetTest, AnEventOnASpriteTargetMakesAnEventTarget) {
  PeloTarget& target = NewTarget();
  target.SetTrackOfID(2);
  target.SetSpriteOfID(99);
  EXPECT_FALSE(target.CanResolve());
  target.SetEventID(1);
  EXPECT_FALSE(target.IsSpriteTarget());
  EXPECT_TRUE(target.CanResolve());
}

// ---- readers ----

TEST_F(TargetTest, ReadersFillTheirSelectorFromWhatWasResolved) {
  // The name matches with case, so this is track 3 and not track 1 "Video". The ID and index
  // readers don't resolve on their own: they give 0 until ResolveTrackTarget has found a track.
  PeloTarget& target = NewTarget(TargetText({{"TrackName", "video"}}));
  EXPECT_EQ(target.GetIDOfTrack(), 0) << "nothing resolved yet";
  EXPECT_EQ(target.GetIndexOfTrack(), 0);
  ASSERT_TRUE(target.ResolveTrackTarget());
  EXPECT_EQ(target.GetIDOfTrack(), 3);
  EXPECT_EQ(target.GetIndexOfTrack(), 3);
  // Track 3 is third among the tracks but second among the video tracks 1 and 3, so the two
  // indexes differ.
  EXPECT_EQ(target.GetIndexOfType(), 2) << "the second of the video tracks";
  EXPECT_EQ(target.GetTypeOfTrack(), "vide");

  PeloTarget& byIndex = NewTarget(TargetText({{"TrackIndex", "4"}}));
  EXPECT_EQ(byIndex.GetNameOfTrack(), "") << "nothing resolved yet";
  ASSERT_TRUE(byIndex.ResolveTrackTarget());
  EXPECT_EQ(byIndex.GetNameOfTrack(), "Child");
  EXPECT_EQ(byIndex.GetTypeOfTrack(), "moov");
  EXPECT_EQ(byIndex.GetIndexOfType(), 1);
}

// Unlike the ID, index and name readers, GetTypeOfTrack resolves the track itself when needed.
// That is why GetIndexOfType has an answer straight after it. A missing track gives empty text and
// one message; a track without media gives empty text too.
TEST_F(TargetTest, GetTypeOfTrackResolvesByItselfAndAnEmptyTypeIsEmptyText) {
  PeloTarget& video = NewTarget(TargetText({{"TrackID", "1"}}));
  EXPECT_EQ(video.GetTypeOfTrack(), "vide");
  EXPECT_EQ(video.GetIndexOfType(), 1);
  PeloTarget& withoutMedia = NewTarget(TargetText({{"TrackID", "6"}}));
  EXPECT_EQ(withoutMedia.GetTypeOfTrack(), "");
  PeloTarget& missing = NewTarget(TargetText({{"TrackID", "60"}}));
  EXPECT_EQ(missing.GetTypeOfTrack(), "");
  EXPECT_EQ(Messages(), kTrackFailure);
}

TEST_F(TargetTest, SpriteReadersFillFromTheResolvedSprite) {
  // "Ball" is sprite 30 at index 3, so the ID and the index that the readers return can't be
  // confused.
  PeloTarget& target = NewTarget(TargetText({{"TrackID", "2"}, {"SpriteName", "Ball"}}));
  EXPECT_EQ(target.GetIDOfSprite(), 0);
  ASSERT_EQ(target.ResolveSpriteTarget(), 30);
  EXPECT_EQ(target.GetIDOfSprite(), 30);
  EXPECT_EQ(target.GetIndexOfSprite(), 3);

  PeloTarget& byID = NewTarget(TargetText({{"TrackID", "2"}, {"SpriteID", "20"}}));
  ASSERT_EQ(byID.ResolveSpriteTarget(), 20);
  EXPECT_EQ(byID.GetNameOfSprite(), "ballroom");
  EXPECT_EQ(byID.GetIndexOfSprite(), 2);
}

// ---- movie targets ----

TEST_F(TargetTest, AMovieTargetGivesTheChildMovieOfItsMovieTrack) {
  PeloTarget& childTrack = NewTarget(TargetText({{"TrackID", "4"}}));
  PeloTarget& inner = NewTarget(TargetText({{"SpriteID", "7"}}));
  // Setting the movie target clears the other selectors, the sprite ID from the text included, so
  // the track and sprite have to be set after it.
  inner.SetMovieTarget(&childTrack);
  EXPECT_EQ(inner.ResolveMovieTarget(), &child);
  // Looked up in the child movie, ID 1 is the sprite track "Inner". In the root it would be a
  // video track, and sprite 7 would not be found.
  inner.SetTrackOfID(1);
  inner.SetSpriteOfID(7);
  EXPECT_EQ(inner.ResolveSpriteTarget(), 7);
  EXPECT_EQ(inner.GetNameOfSprite(), "inner");
  EXPECT_EQ(Messages(), "");

  // Two levels down: the child's own movie track.
  PeloTarget& grandchildTrack = NewTarget();
  grandchildTrack.SetMovieTarget(&childTrack);
  grandchildTrack.SetTrackOfID(2);
  PeloTarget& deepest = NewTarget();
  // The chain now has three levels: track "Deepest", inside the movie played by track 2 of the
  // child, which is itself played by track 4 of the root. Resolving starts at the far end of the
  // chain and works back to this target.
  deepest.SetMovieTarget(&grandchildTrack);
  deepest.SetTrackNamed("Deepest");
  TrackRef resolved = deepest.ResolveTrackTarget();
  EXPECT_EQ(resolved.movie, &grandchild);
  EXPECT_EQ(resolved.track, grandchild.TrackByID(1));
}

// A movie target that finds its track but no movie in it gives null without a message. A message
// appears only when the track itself is missing.
TEST_F(TargetTest, AMovieTargetThatIsNoMovieTrackResolvesToNoMovie) {
  struct Case {
    const char* label;
    std::map<std::string, std::string> movieTrack;
    std::string messages;
  };
  const Case cases[] = {
      {"a movie track without a movie", {{"TrackID", "5"}}, ""},
      {"a video track", {{"TrackID", "1"}}, ""},
      {"a track without media", {{"TrackID", "6"}}, ""},
      {"no track at all", {{"TrackID", "66"}}, std::string(kTrackFailure)},
  };
  for (const Case& c : cases) {
    PeloTarget& movieTrack = NewTarget(TargetText(c.movieTrack));
    PeloTarget& target = NewTarget();
    target.SetMovieTarget(&movieTrack);
    EXPECT_EQ(target.ResolveMovieTarget(), nullptr) << c.label;
    EXPECT_EQ(Messages(), c.messages) << c.label;
    context.messages.Clear();
    target.SetTrackOfIndex(1);
    // The setter resolves at once and asks the movie target again, so a missing movie track is
    // reported a second time. The target's own failure follows, because there is no movie to look
    // in: it does not fall back to the root, where index 1 exists.
    EXPECT_EQ(Messages(), c.messages + std::string(kTrackFailure)) << c.label;
    context.messages.Clear();
  }
}

TEST_F(TargetTest, SetMovieTargetStoresACopy) {
  PeloTarget& childTrack = NewTarget(TargetText({{"TrackID", "4"}}));
  PeloTarget& target = NewTarget();
  target.SetMovieTarget(&childTrack);
  childTrack.SetTrackOfID(1);  // changing the original leaves the copy
  EXPECT_EQ(target.ResolveMovieTarget(), &child);

  // A target made its own movie target keeps a copy of what it was.
  target.SetMovieTarget(&target);
  // The earlier SetMovieTarget had cleared this target's selectors, so its copy knows a movie but
  // no track in it, and no movie can come of that.
  EXPECT_EQ(target.ResolveMovieTarget(), nullptr) << "the copy had no track selector";
}

TEST_F(TargetTest, ChainsOfMovieTargetsOfAnyLengthAreCutAtTheLimit) {
  // Each round makes the target its own movie target, so the chain grows by one a round,
  // as a movie repeating one command would make it.
  PeloTarget& target = NewTarget();
  // This track selector goes into the first copy and so ends up at the very bottom of the chain.
  // Every later round copies a target whose selectors have just been cleared.
  target.SetTrackOfID(4);
  // The number of rounds has to be well above kMaxMovieTargetChain, so that the cut really drops
  // the bottom level with the selector in it.
  for (int round = 0; round < 5000; ++round) target.SetMovieTarget(&target);
  // The loop left the top level without a selector, so it gets one again. The levels below it
  // still have none.
  target.SetTrackOfID(4);
  context.messages.Clear();

  // Copying, comparing, resolving and destroying the chain stay within the stack.
  ObjectRef copy = target.Clone();
  EXPECT_EQ(copy->Compare(&target), 0);
  EXPECT_EQ(target.ResolveMovieTarget(), nullptr) << "only the lost bottom of the chain named a track";
  // Every movie target of the chain reports its failure: as many as the limit allows.
  const std::string messages = Messages();
  size_t failures = 0;
  // Counts the messages by searching on from one character after each match. The count shows how
  // many levels the cut left in place.
  for (size_t at = messages.find(kTrackFailure); at != std::string::npos; at = messages.find(kTrackFailure, at + 1))
    ++failures;
  EXPECT_EQ(failures, static_cast<size_t>(PeloTarget::kMaxMovieTargetChain));
  // The long chain is destroyed here, inside the test. The clone has a chain of its own, which
  // goes when the test ends.
  held.clear();
}

// A list of a target's sprites holds one copy of the whole target per sprite: the memory
// check before it is made counts every level of the chain, not one object per sprite.
TEST_F(TargetTest, ListsOfCopiesCountEveryLevelOfTheChainAgainstTheBudget) {
  PeloTarget& movieTrack = NewTarget();
  movieTrack.SetTrackOfID(4);
  PeloTarget& target = NewTarget();
  target.SetMovieTarget(&movieTrack);
  target.SetTrackOfID(1);  // the child's sprite track, of one sprite
  // One object for the target and one for the movie target copied into it: the number each copy in
  // the list must be charged for.
  ASSERT_EQ(target.ObjectsInCopy(), 2u);
  auto* list = new PeloList(&context);
  held.emplace_back(list);
  list->SetMovie(&root);
  context.messages.Clear();

  const uint64_t slot = sizeof(PeloObject*);
  // A list of one sprite needs one slot and two target costs. This budget is one target cost
  // short, so a check that counted one object per sprite would let it through. The use is measured
  // after the target and list exist, so they are already paid for.
  context.memoryBudget = context.MemoryInUse() + slot + ObjectCost<PeloTarget>();  // one level fits, not two
  list->SetFromSpritesInTrack(&target);
  // The refusal comes before anything is added, so the list is left empty.
  EXPECT_TRUE(list->Items().empty());
  EXPECT_EQ(Messages(), "LIST::SetFromSpritesInTrack Error: Not enough memory.\r");

  context.messages.Clear();
  // Now exactly enough: an allocation that just fills the budget is allowed. The use is read
  // afresh, since the failed call came in between.
  context.memoryBudget = context.MemoryInUse() + slot + 2 * ObjectCost<PeloTarget>();
  list->SetFromSpritesInTrack(&target);
  ASSERT_EQ(list->Items().size(), 1u);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(static_cast<PeloTarget*>(list->Items()[0].Object())->ObjectsInCopy(), 2u);
  context.memoryBudget = ObjectContext::kDefaultMemoryBudget;
}

// ---- external movies ----

TEST_F(TargetTest, WithoutAHostCallbackAMovieNameOrIDMeansTheCurrentMovie) {
  PeloTarget& named = NewTarget(TargetText({{"MovieName", "Elsewhere"}, {"TrackID", "2"}}));
  EXPECT_EQ(named.ResolveMovieTarget(), &root);
  EXPECT_EQ(named.GetNameOfMovie(nullptr), "Elsewhere");
  PeloTarget& byID = NewTarget(TargetText({{"MovieID", "8"}}));
  EXPECT_EQ(byID.ResolveMovieTarget(), &root);
  EXPECT_EQ(byID.GetIDOfMovie(nullptr), 8);
}

// ---- caches ----

TEST_F(TargetTest, ACachedTrackIsNotUsedOnceTheHostDisposedOfIt) {
  PeloTarget& target = NewTarget();
  target.SetTrackOfID(3);
  ASSERT_EQ(target.ResolveTrack(), root.TrackByID(3));
  // The target still holds the track it resolved, but that track is gone. Using it would be a read
  // of freed memory, so the target must notice and search again by its selector.
  root.RemoveTrack(3);
  EXPECT_EQ(target.ResolveTrack(), nullptr);
  EXPECT_EQ(Messages(), kTrackFailure);
  // A new track with that ID is found afresh.
  host::Track& again = root.AddTrack(TrackOf(3, TrackKind::kSound, "Sound"));
  // The selector outlived the failed lookup, so the same target finds the new track with ID 3, and
  // the type is read from the new track, not remembered from the old one.
  EXPECT_EQ(target.ResolveTrack(), &again);
  EXPECT_EQ(target.GetTypeOfTrack(), "soun");
}

// Losing the track loses the sprite too, although the sprite was the thing resolved last. Both
// levels report, just as for a track that was not there from the start.
TEST_F(TargetTest, ACachedSpriteGoesWithItsTrack) {
  PeloTarget& target = NewTarget(TargetText({{"TrackID", "2"}, {"SpriteID", "10"}}));
  ASSERT_EQ(target.ResolveSpriteTarget(), 10);
  root.RemoveTrack(2);
  EXPECT_EQ(target.ResolveSpriteTarget(), 0);
  EXPECT_EQ(Messages(), std::string(kTrackFailure) + std::string(kSpriteFailure));
}

// A sprite is resolved in its track: once the host has disposed of the track, the readers
// have no sprite to read from, even when a new track of that ID holds a sprite of that ID.
// Each reader answers from its own selector when that is set, so each case selects the
// sprite by another.
TEST_F(TargetTest, ASpriteIsForgottenWithTheTrackItWasResolvedIn) {
  struct Case {
    const char* reader;
    std::function<std::string(PeloTarget&)> read;
    std::pair<std::string, std::string> selector;
    std::string nothingYet;
    int32_t resolvedAgain;
    std::string readAgain;
  };
  // The new track has sprite 10 "other" at index 1 and sprite 40 "ball" at index 2. By name the
  // target moves from 10 to 40, by ID it stays on 10 but the name changes. A stale answer would be
  // "10", "1" or "ball", and none of these is expected.
  const Case cases[] = {
      {"GetIDOfSprite", [](PeloTarget& t) { return std::to_string(t.GetIDOfSprite()); }, {"SpriteName", "ball"}, "0",
       40, "40"},
      {"GetIndexOfSprite", [](PeloTarget& t) { return std::to_string(t.GetIndexOfSprite()); }, {"SpriteName", "ball"},
       "0", 40, "2"},
      {"GetNameOfSprite", [](PeloTarget& t) { return t.GetNameOfSprite(); }, {"SpriteID", "10"}, "", 10, "other"},
  };
  for (const Case& c : cases) {
    // Clears away the track of the row before; in the first row there is none to remove.
    root.RemoveTrack(12);
    AddSprites(root, 12, {{10, "ball"}});
    PeloTarget& target = NewTarget(TargetText({{"TrackID", "12"}, c.selector}));
    ASSERT_EQ(target.ResolveSpriteTarget(), 10) << c.reader;
    root.RemoveTrack(12);
    AddSprites(root, 12, {{10, "other"}, {40, "ball"}});
    EXPECT_EQ(c.read(target), c.nothingYet) << c.reader << ": nothing resolved in the new track yet";
    EXPECT_EQ(Messages(), "") << c.reader;
    ASSERT_EQ(target.ResolveSpriteTarget(), c.resolvedAgain) << c.reader;
    EXPECT_EQ(c.read(target), c.readAgain) << c.reader << ": the sprite resolved in the new track";
  }
}

TEST_F(TargetTest, ACachedChildMovieIsNotUsedOnceDisposedOf) {
  // The movie's one track has ID 1, and so does a track of the root. If the target fell back to
  // the root once this movie is gone, the lookup below would wrongly succeed.
  Play(root.AddTrack(TrackOf(7, TrackKind::kMovie, "Later"))).AddTrack(TrackOf(1, TrackKind::kText, "Later"));
  PeloTarget& movieTrack = NewTarget(TargetText({{"TrackID", "7"}}));
  PeloTarget& target = NewTarget();
  target.SetMovieTarget(&movieTrack);
  target.SetTrackOfID(1);
  ASSERT_TRUE(target.ResolveTrackTarget());
  root.RemoveTrack(7);  // and with it the movie it plays
  EXPECT_FALSE(target.ResolveTrackTarget());
  EXPECT_EQ(target.ResolveMovieTarget(), nullptr);
}

// ---- copies, comparison and storage text ----

TEST_F(TargetTest, CompareLooksAtEverySelectorNameAndMovieTarget) {
  const std::string base = TargetText({{"TrackName", "a"}, {"TrackID", "2"}, {"SpriteID", "3"}});
  struct Case {
    const char* label;
    std::string other;
    bool equal;
  };
  const Case cases[] = {
      {"the same", base, true},
      {"another number", TargetText({{"TrackName", "a"}, {"TrackID", "2"}, {"SpriteID", "4"}}), false},
      {"another name", TargetText({{"TrackName", "b"}, {"TrackID", "2"}, {"SpriteID", "3"}}), false},
      {"no name", TargetText({{"TrackID", "2"}, {"SpriteID", "3"}}), false},
      {"an extra movie name", TargetText({{"TrackName", "a"}, {"MovieName", "m"}, {"TrackID", "2"}, {"SpriteID", "3"}}),
       false},
  };
  for (const Case& c : cases) {
    PeloTarget& a = NewTarget(base);
    PeloTarget& b = NewTarget(c.other);
    EXPECT_EQ(a.Compare(&b) == 0, c.equal) << c.label;
    // The result must flip its sign exactly when the two are swapped, or sorting by it would
    // depend on which one is asked.
    EXPECT_EQ(a.Compare(&b), -b.Compare(&a)) << c.label << ": an order, the same both ways";
  }
  PeloTarget& a = NewTarget(base);
  PeloTarget& b = NewTarget(base);
  PeloTarget& movieTrack = NewTarget(TargetText({{"TrackID", "4"}}));
  b.SetMovieTarget(&movieTrack);
  // SetMovieTarget cleared the selectors, so the text is loaded again. Storage text carries no
  // movie target, and loading it keeps the one already set, so now a and b differ in nothing else.
  b.SetFromString(base);  // the movie target stays
  // One without a movie target comes first, whichever of the two is asked.
  EXPECT_LT(a.Compare(&b), 0);
  EXPECT_GT(b.Compare(&a), 0);
  a.SetMovieTarget(&movieTrack);
  a.SetFromString(base);
  EXPECT_EQ(a.Compare(&b), 0);
  PeloNumber number(&context, 1);
  // An object of another type is never equal to a target, whatever its value.
  EXPECT_NE(a.Compare(&number), 0);
}

TEST_F(TargetTest, CloneCopiesSelectorsAndMovieTargetButNotTheCaches) {
  PeloTarget& movieTrack = NewTarget(TargetText({{"TrackID", "4"}}));
  PeloTarget& target = NewTarget();
  target.SetMovieTarget(&movieTrack);
  target.SetTrackOfID(1);
  ObjectRef copy = target.Clone();
  auto& cloned = static_cast<PeloTarget&>(*copy);
  EXPECT_EQ(cloned.Compare(&target), 0);
  EXPECT_EQ(cloned.GetStorageText(), target.GetStorageText());
  // The copy resolves through its own copied movie target: track 1 is found in the child movie and
  // not in the root.
  EXPECT_EQ(cloned.ResolveTrackTarget().movie, &child);
}

TEST_F(TargetTest, SetFromObjectTakesAnotherTargetWhole) {
  PeloTarget& source = NewTarget(TargetText({{"TrackName", "Video"}, {"EventID", "3"}}));
  ASSERT_TRUE(source.ResolveTrackTarget());
  PeloTarget& target = NewTarget(TargetText({{"SpriteID", "9"}}));
  target.SetFromObject(&source);
  // The texts are compared before any reader is called, because a reader stores its answer in the
  // selector and would change the text.
  EXPECT_EQ(target.GetStorageText(), source.GetStorageText());
  // The source was selected by name, so its ID field was empty. The 1 can only come from the
  // resolved track, which the assignment takes over without another ResolveTrackTarget.
  EXPECT_EQ(target.GetIDOfTrack(), 1) << "the resolved track came along";

  PeloNumber number(&context, 1);
  // Taken after the read above, which may have filled the track ID. An object of the wrong type
  // must then change nothing.
  const std::string before = target.GetStorageText();
  target.SetFromObject(&number);
  EXPECT_EQ(Messages(), "TARGET::SetFromObject Error: Invalid object.\r");
  EXPECT_EQ(target.GetStorageText(), before);
}

TEST_F(TargetTest, StorageTextWritesNamesThatAreSetAndTheTypeAsASignedNumber) {
  EXPECT_EQ(NewTarget().GetStorageText(), kEmptyTarget);
  PeloTarget& target = NewTarget();
  target.SetIndexedTrackOfType(1, FourCC("vide"));
  EXPECT_EQ(target.GetStorageText(),
            TargetText({{"TrackType", std::to_string(static_cast<int32_t>(FourCC("vide")))}, {"TypeIndex", "1"}}));
  target.SetIndexedTrackOfType(1, 0xF0000000u);
  // The type is written as a signed 32-bit number: 0xF0000000 is 4026531840, and less 4294967296
  // that makes -268435456. A type of plain letters, such as 'vide', has its top bit clear and
  // stays positive.
  EXPECT_EQ(target.GetStorageText(), TargetText({{"TrackType", "-268435456"}, {"TypeIndex", "1"}}));
  // An empty name is not written.
  target.SetTrackNamed("");
  EXPECT_EQ(target.GetStorageText(), kEmptyTarget);
}

TEST_F(TargetTest, NamesOfAnyLengthAndMarkupSurviveTheStorageText) {
  const std::string longName(5000, 'n');
  // The name holds a closing tag of its own element. Written without escaping, it would end the
  // element early and the rest of the name would be lost on reading.
  const std::string markup = "a<b>&c</TrackName>";
  PeloTarget& target = NewTarget();
  target.SetTrackNamed(markup.c_str());
  target.SetSpriteNamed(longName.c_str());
  const std::string text = target.GetStorageText();
  PeloTarget& again = NewTarget(text);
  EXPECT_EQ(again.GetStorageText(), text);
  EXPECT_EQ(again.GetNameOfTrack(), markup);
  EXPECT_EQ(again.GetNameOfSprite(), longName);
  // The size is 44 bytes plus, for each name that is set, its length and one more byte. Here the
  // markup has 18 characters and the long name 5000, so 44 + 19 + 5001 = 5064.
  EXPECT_EQ(again.GetStorage(), 44 + static_cast<int32_t>(markup.size() + 1 + longName.size() + 1));
}

// Element names match with case, so "trackid" is ignored, as is an unknown element. A value that
// is not a number reads as 0, which leaves the selector unset and does not stop the reading.
TEST_F(TargetTest, ReadingStorageTextMatchesElementNamesExactly) {
  PeloTarget& target =
      NewTarget("<Target><trackid>4</trackid><TrackID>x</TrackID><SpriteID>12</SpriteID><Other>1</Other></Target>");
  EXPECT_EQ(target.GetStorageText(), TargetText({{"SpriteID", "12"}}));
  // Reading starts from an empty target.
  target.SetFromString(TargetText({{"TrackIndex", "2"}}));
  EXPECT_EQ(target.GetStorageText(), TargetText({{"TrackIndex", "2"}}));
}

// ---- through the entry point ----

class TargetCommandTest : public component_testing::ComponentFixture {
 protected:
  static constexpr int32_t kTarget = 0x12000001;

  // The host finds its own movie by its own name too.
  TargetCommandTest() {
    Name("This Movie");
    controller.Attach(&movie, &external);
    other.AddTrack(TrackOf(1, TrackKind::kText, "Other text"));
    AddSprites(other, 2, {{5, "far"}});
  }

  // Describes the movie anew under this name. The ID stays 12, so a test can rename the movie and
  // change nothing else.
  void Name(std::string name) {
    player::MovieStatement description;
    description.name = std::move(name);
    description.id = 12;
    movie.Describe(description);
  }
  // Gives null when the object under this ID is not a target. The tests use the result directly,
  // so a target must exist by then.
  PeloTarget* Target(int32_t id = kTarget) {
    return dynamic_cast<PeloTarget*>(Globals().objects.Find(static_cast<ObjectID>(id)));
  }

  host_doubles::MoviesBesideTheStage external{movie, controller};
  // Made through the member above it, so the two must stay in this order.
  player::PlayerMovie& other = external.AddMovie("Other Movie", 77);
};

TEST_F(TargetCommandTest, ExternalMoviesAreFoundByExactNameOrByID) {
  // The movie has to be named first, since that clears the track and sprite. The next two commands
  // then select track 2 and sprite 5 in the other movie, and the last one writes 1 or 0 for
  // whether the target can resolve.
  Send(FourCC("W319"), {kTarget, std::string("Other Movie")});
  Send(FourCC("W312"), {kTarget, 2});
  Send(FourCC("W315"), {kTarget, 5});
  Send(FourCC("W31<"), {kTarget, 40});
  EXPECT_EQ(Variable(40), VariableValue(1.0f));
  EXPECT_EQ(Target()->ResolveMovieTarget(), &other);

  Send(FourCC("W319"), {kTarget, std::string("other movie")});
  Send(FourCC("W31<"), {kTarget, 41});
  EXPECT_EQ(Variable(41), VariableValue(0.0f)) << "names match exactly";

  Send(FourCC("W31:"), {kTarget, 77});
  Send(FourCC("W311"), {kTarget, 1});
  Send(FourCC("W31<"), {kTarget, 42});
  EXPECT_EQ(Variable(42), VariableValue(1.0f));
  Send(FourCC("W31:"), {kTarget, 78});
  Send(FourCC("W31<"), {kTarget, 43});
  EXPECT_EQ(Variable(43), VariableValue(0.0f));
}

TEST_F(TargetCommandTest, AMovieNameLongerThanAPascalStringIsAskedForCut) {
  const std::string name(300, 'q');
  Send(FourCC("W319"), {kTarget, name});
  Send(FourCC("W31<"), {kTarget, 40});
  // The host is asked once for the two commands together. 255 is the longest text the length byte
  // of a Pascal string can describe, so the last 45 of the 300 characters are cut off.
  ASSERT_EQ(external.namesAsked.size(), 1u);
  EXPECT_EQ(external.namesAsked[0], name.substr(0, 255));
}

TEST_F(TargetCommandTest, MovieNameAndIDReadersAskTheHostWhenTheyHaveNone) {
  // The target has no movie name or ID of its own yet, so both answers come from the host's movie.
  // Numbers reach a variable as floats, hence 12.0f.
  Send(FourCC("W31H"), {kTarget, 50});
  Send(FourCC("W31E"), {kTarget, 51});
  EXPECT_EQ(Variable(50), VariableValue(std::string("This Movie")));
  EXPECT_EQ(Variable(51), VariableValue(12.0f));
  // Once read, the fields answer by themselves.
  Name("Renamed");
  // The host would now answer "Renamed", but the first read stored the name in the target, and
  // that is what comes back.
  Send(FourCC("W31H"), {kTarget, 52});
  EXPECT_EQ(Variable(52), VariableValue(std::string("This Movie")));
}

TEST_F(TargetCommandTest, TypeOfTrackIsWrittenAsFourCharacters) {
  movie.AddTextTrack(2, "words");
  Send(FourCC("W312"), {kTarget, 2});
  Send(FourCC("W31?"), {kTarget, 60});
  // The index among tracks of the same type: track 2 is the first text track, so the answer is 1,
  // not 2.
  Send(FourCC("W31@"), {kTarget, 61});
  EXPECT_EQ(Variable(60), VariableValue(std::string("text")));
  EXPECT_EQ(Variable(61), VariableValue(1.0f));
}

// ---- what a target remembers of what it resolved ----

// One command of a row.
struct Sent {
  uint32_t code;
  std::vector<component_testing::Parameter> parameters;
};

// One row: commands sent to targets, then a reader, and what the reader writes.
struct CacheCase {
  const char* label;
  std::vector<Sent> steps;
  uint32_t reader;
  VariableValue expected;
};

// GoogleTest prints a parameter with this operator, so a failing row shows its label and not the
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CacheCase& c) { return out << c.label; }

// Tracks 2 "second" and 3 "third" besides the sprite track, whose sprites are 5 "five"
// and 6 "six"; cookie "app"/"third" holds a target naming track 3 only, "app"/"id 3" one
// giving its ID only, and "app"/"sprites" one naming the sprite track only.
class TargetCacheTest : public TargetCommandTest, public ::testing::WithParamInterface<CacheCase> {
 protected:
  void SetUp() override {
    TargetCommandTest::SetUp();
    // The names are given here because most rows select these two tracks by name, or read the name
    // back.
    movie.AddTextTrack(2, "", "second");
    movie.AddTextTrack(3, "", "third");
    for (auto [id, name] : {std::pair{5, "five"}, std::pair{6, "six"}}) {
      player::SpriteTrackMedia::Sprite sprite;
      sprite.id = id;
      sprite.name = name;
      movie.Sprite(kCallingTrack).AddSprite(std::move(sprite));
    }
    cookies.cookies[{"app", "third"}] = TargetText({{"TrackName", "third"}});
    cookies.cookies[{"app", "id 3"}] = TargetText({{"TrackID", "3"}});
    cookies.cookies[{"app", "sprites"}] = TargetText({{"TrackID", "1"}});
    // The command W302 loads a target from the cookie named by its two strings. That is how
    // storage text reaches a target in these rows.
    Context().cookieStore = &cookies;
  }
  component_testing::RecordingCookieStore cookies;
};

// The rows below stand outside the fixture and can't use its protected constant. Inside the tests
// the fixture's own kTarget is found first, so the two values must be equal, or the steps would go
// to one target and the reader would ask another.
constexpr int32_t kTarget = 0x12000001;  // as TargetCommandTest names it
constexpr int32_t kOther = 0x12000002;
constexpr int32_t kResult = 70;

// Only the last answer is checked. The steps before it just bring the target into a certain state,
// and those that write a result use another variable.
TEST_P(TargetCacheTest, ReadersAnswerFromWhatIsResolvedNow) {
  const CacheCase& c = GetParam();
  for (const Sent& step : c.steps) Send(step.code, step.parameters);
  Send(c.reader, {kTarget, kResult});
  EXPECT_EQ(Variable(kResult), c.expected);
}

// These steps must stay above kCacheCases, which copies them: objects at this level are
// initialised in the order they are defined.
const Sent kByName{FourCC("W313"), {kTarget, std::string("second")}};  // resolves track 2
const Sent kByID{FourCC("W312"), {kTarget, 2}};
const Sent kFromTheCookie{FourCC("W302"), {kTarget, std::string("app"), std::string("third")}};
const Sent kFromTheIDCookie{FourCC("W302"), {kTarget, std::string("app"), std::string("id 3")}};
// Makes the target resolve again. It writes to the variable after kResult, so it can't leave a
// value where the reader's answer is expected.
const Sent kResolve{FourCC("W31<"), {kTarget, kResult + 1}};
// The sprite track, then sprite 5 by its name.
const Sent kSpriteTrack{FourCC("W312"), {kTarget, 1}};
const Sent kFive{FourCC("W317"), {kTarget, std::string("five")}};

// A reader whose selector is set answers from it, so a row reads a field that its last selector
// left empty. After the cookie naming "third", the ID is 0 until a resolve makes it 3; a
// remembered track would give 2. A copy takes over the resolved track (3) but not the resolved
// sprite: in the last row the answer is 0, neither the 5 the target had nor the 6 of its source.
const CacheCase kCacheCases[] = {
    {"the ID of the track a name resolved", {kByName}, FourCC("W31>"), 2.0f},
    {"the name of the track an ID resolved", {kByID}, FourCC("W31F"), std::string("second")},
    {"storage text forgets the track: no ID until it resolves again", {kByName, kFromTheCookie}, FourCC("W31>"),
     0.0f},
    {"then the ID of the track it names", {kByName, kFromTheCookie, kResolve}, FourCC("W31>"), 3.0f},
    {"storage text forgets the track: no name until it resolves again", {kByID, kFromTheIDCookie}, FourCC("W31F"),
     std::string()},
    {"then the name of the track it names", {kByID, kFromTheIDCookie, kResolve}, FourCC("W31F"),
     std::string("third")},
    {"storage text forgets the index read from the old track", {kByName, kFromTheIDCookie}, FourCC("W31="), 0.0f},
    {"a copy takes the track its original resolved",
     {{FourCC("W313"), {kOther, std::string("third")}}, {FourCC("W301"), {kTarget, kOther}}}, FourCC("W31>"), 3.0f},
    {"a new track selector forgets the old track", {kByID, {FourCC("W311"), {kTarget, 9}}}, FourCC("W31F"),
     std::string()},
    {"the ID of the sprite a name resolved", {kSpriteTrack, kFive}, FourCC("W31A"), 5.0f},
    {"a new sprite selector forgets the old sprite",
     {kSpriteTrack, kFive, {FourCC("W317"), {kTarget, std::string("nobody")}}}, FourCC("W31A"), 0.0f},
    {"a new track selector forgets the sprite", {kSpriteTrack, kFive, kSpriteTrack}, FourCC("W31A"), 0.0f},
    {"a tween forgets the sprite", {kSpriteTrack, kFive, {FourCC("W31;"), {kTarget, 3}}}, FourCC("W31A"), 0.0f},
    {"an event keeps the sprite", {kSpriteTrack, kFive, {FourCC("W318"), {kTarget, 3}}}, FourCC("W31A"), 5.0f},
    {"a new movie forgets the track", {kByID, {FourCC("W31:"), {kTarget, 77}}}, FourCC("W31F"), std::string()},
    {"storage text forgets the sprite",
     {kSpriteTrack, kFive, {FourCC("W302"), {kTarget, std::string("app"), std::string("sprites")}}}, FourCC("W31A"),
     0.0f},
    {"a copy forgets the sprite its target had resolved",
     {kSpriteTrack, kFive, {FourCC("W312"), {kOther, 1}}, {FourCC("W317"), {kOther, std::string("six")}},
      {FourCC("W301"), {kTarget, kOther}}},
     FourCC("W31A"), 0.0f},
};
// Each row runs as a test of its own with a new fixture, so nothing a target resolved in one row
// can reach another.
INSTANTIATE_TEST_SUITE_P(Caches, TargetCacheTest, ::testing::ValuesIn(kCacheCases));

}  // namespace
}  // namespace pelo
