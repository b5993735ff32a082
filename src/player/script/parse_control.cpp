// The statements of on blocks, which hold a sprite's actions, and of control: from,
// instance, close, tick, time, clipboard, remove, movie-duration, paint, draw, load-state
// and picture lines.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/script/parse_context.h"
#include "player/script/script.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

using namespace script_limits;

// Opens a block instead of writing a statement: the result is context.block, and the StatementWhat
// is left alone. The track must be a sprite track of the movie being described and already hold
// the sprite, and a sprite takes one block for an event type.
bool ParseOn(ParseContext& context, LineReader& reader, StatementWhat&) {
  OnStatement on;
  DeclaredMovies::Track* track = context.DescribedTrack(reader, TrackKind::kSprite, &on.track);
  std::optional<int64_t> sprite = reader.Integer("sprite ID", 1, kInt32Max);
  std::optional<int32_t> event = reader.CodeOrInt32("event type");
  // All three reads run before this check. The reader keeps its first error, so a bad track is
  // what gets reported even though the reads after it fail as well.
  if (!track || !sprite || !event) return false;
  on.sprite = static_cast<int32_t>(*sprite);
  on.eventType = *event;
  if (!track->sprites.count(on.sprite)) {
    reader.Fail("track " + std::to_string(on.track) + " has no sprite " + std::to_string(on.sprite));
    return false;
  }
  // Checked before the pair is recorded, so that a line with something extra at its end does not
  // claim the event type for the sprite.
  reader.End();
  if (reader.Failed()) return false;
  if (!track->eventBlocks.emplace(on.sprite, on.eventType).second) {
    reader.Fail("sprite " + std::to_string(on.sprite) + " of track " + std::to_string(on.track) +
                " has actions for " + FormatEventType(on.eventType) + " already");
    return false;
  }
  // Each block counts toward the bound of all blocks, its lines or not.
  context.heldBlockBytes += kBlockRecordBytes;
  // The sum covers the blocks opened so far, this one included; a sum equal to the limit still
  // passes.
  if (context.heldBlockBytes > kMaxHeldBlockBytes) {
    reader.Fail("the on blocks of a script hold at most " + std::to_string(kMaxHeldBlockBytes) + " bytes of lines");
    return false;
  }
  // The block starts with an empty body and a byte count of 0: the record bytes added above are in
  // heldBlockBytes only.
  context.block = OpenBlock{0, std::move(on), std::make_shared<std::vector<Statement>>(), 0, false, false};
  return true;
}

// Fails without looking at the context, so it never closes a block.
bool ParseEnd(ParseContext&, LineReader& reader, StatementWhat&) {
  reader.Fail("end without on");
  return false;
}

bool ParseFrom(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = context.NamedTrack(reader, std::nullopt);
  if (!track) return false;
  what = FromStatement{std::move(*track)};
  return true;
}

bool ParseInstance(ParseContext&, LineReader& reader, StatementWhat& what) {
  return ParseOneInteger<InstanceStatement, int32_t>(reader, what, "instance number", 1, kInt32Max);
}

bool ParseClose(ParseContext&, LineReader& reader, StatementWhat& what) {
  return ParseOneInteger<CloseStatement, int32_t>(reader, what, "instance number", 1, kInt32Max);
}

bool ParseTick(ParseContext&, LineReader& reader, StatementWhat& what) {
  // The upper bound is the unsigned maximum, so 4294967295 is accepted and fits the uint32_t
  // field; the int32_t statements around it stop at kInt32Max.
  return ParseOneInteger<TickStatement, uint32_t>(reader, what, "tick count", 0, kScriptIntegerMax);
}

bool ParseTime(ParseContext&, LineReader& reader, StatementWhat& what) {
  return ParseOneInteger<TimeStatement, int32_t>(reader, what, "time", 0, kInt32Max);
}

bool ParseClipboard(ParseContext&, LineReader& reader, StatementWhat& what) {
  // `none` gives a statement without text, which is not the same as an empty string.
  return ParseTextOrNone<ClipboardStatement>(reader, what, "clipboard text or none");
}

bool ParseRemove(ParseContext&, LineReader& reader, StatementWhat& what) {
  if (reader.Keyword("track")) {
    // The path is parsed but not looked up among the declared movies, as ParseFrom does through
    // NamedTrack, so an undeclared track is no error here.
    std::optional<TrackPath> track = reader.Path("track ID");
    if (!track) return false;
    what = RemoveTrackStatement{std::move(*track)};
    return true;
  }
  // Keyword puts the position back when the word differs, so this tests the same word again.
  if (reader.Keyword("sprite")) {
    std::optional<TrackPath> track = reader.Path("track ID");
    std::optional<int64_t> sprite = reader.Integer("sprite ID", 1, kInt32Max);
    if (!track || !sprite) return false;
    what = RemoveSpriteStatement{std::move(*track), static_cast<int32_t>(*sprite)};
    return true;
  }
  reader.Fail("remove what? (track or sprite)");
  return false;
}

bool ParseMovieDuration(ParseContext& context, LineReader& reader, StatementWhat& what) {
  std::optional<TrackPath> track = context.NamedTrack(reader, TrackKind::kMovie);
  std::optional<int64_t> duration = reader.Integer("movie duration", 1, kInt32Max);
  if (!track || !duration) return false;
  what = MovieDurationStatement{std::move(*track), static_cast<int32_t>(*duration)};
  return true;
}

bool ParsePaint(ParseContext&, LineReader& reader, StatementWhat& what) {
  if (!reader.Keyword("vr")) {
    reader.Fail("paint what? (vr)");
    return false;
  }
  PaintVRStatement paint;
  std::optional<TrackPath> track = reader.Path("track ID");
  if (!track) return false;
  paint.track = std::move(*track);
  // The flags may come in either order or not at all, and are written straight into `paint`.
  if (!ReadFlagWords(reader, {{"visible", &paint.visible}, {"refreshed", &paint.refreshed}},
                     "paint vr takes visible and refreshed, got ", "a paint flag is given twice"))
    return false;
  what = std::move(paint);
  return true;
}

// load-state [PATH] N: a path names a movie only when a state follows it.
bool ParseLoadState(ParseContext&, LineReader& reader, StatementWhat& what) {
  LoadStateStatement statement;
  // Whether this word is the path or the state depends on whether another word follows, so it is
  // taken first and given a reader of its own. In `load-state 1000` it is the state; in
  // `load-state 2: 1000` it is read as a path, and `word` then becomes a reader of `1000`.
  const std::string_view first = reader.Word();
  if (first.empty()) {
    reader.Fail("missing load state");
    return false;
  }
  LineReader word(first);
  if (!reader.AtEnd()) {
    statement.movie = word.Path("movie", true);
    if (!statement.movie) {
      reader.Fail(word.Error());
      return false;
    }
    word = LineReader(reader.Word());
  }
  std::optional<int32_t> state = ReadLoadState(word);
  if (!state) {
    // `word` keeps its error to itself, so the message is copied to the line's reader, where the
    // caller looks for it.
    reader.Fail(word.Error());
    return false;
  }
  statement.state = *state;
  what = std::move(statement);
  return true;
}

bool ParsePicture(ParseContext&, LineReader& reader, StatementWhat& what) {
  std::optional<std::string> file = reader.String("picture file");
  if (!file) return false;
  // A C file call would take the name only up to its first NUL.
  if (file->empty() || file->find('\0') != std::string::npos) {
    reader.Fail("picture needs a file name without NUL bytes");
    return false;
  }
  what = PictureStatement{std::move(*file)};
  return true;
}

bool ParseDraw(ParseContext&, LineReader& reader, StatementWhat& what) {
  if (!reader.Keyword("track")) {
    reader.Fail("draw what? (track)");
    return false;
  }
  // As in ParseRemove, the path is read without a lookup.
  std::optional<TrackPath> track = reader.Path("track ID");
  if (!track) return false;
  what = DrawTrackStatement{std::move(*track)};
  return true;
}

}  // namespace pelo::player
