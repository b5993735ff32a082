// The statements of movies and tracks: movie and track lines.

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

using namespace script_limits;

// Both failures of ParseTrackKind quote this list, the missing kind and the unknown one, so a kind
// word added to KindOfWord belongs here too.
constexpr std::string_view kKindChoices = "sprite, text, video, sound, movie, vr, none or a type such as 'musi'";

// Reads the value of one option of a movie line into the statement and returns true, or returns
// false without reading when the key is not a movie's. A key whose value is wrong still counts as
// taken: the value_or defaults merely fill the field, because ParseMovie gives the line up once
// the reader has failed.
bool TakeMovieKey(LineReader& reader, MovieStatement& movie, std::string_view key) {
  if (key == "name") {
    movie.name = reader.String("movie name").value_or("");
  } else if (key == "id") {
    movie.id = static_cast<int32_t>(reader.Integer("movie ID", 1, kInt32Max).value_or(1));
  } else if (key == "timescale") {
    movie.timeScale = static_cast<int32_t>(reader.Integer("time scale", 1, kInt32Max).value_or(600));
  } else if (key == "duration") {
    movie.duration = static_cast<int32_t>(reader.Integer("duration", 0, kInt32Max).value_or(0));
  } else if (key == "time") {
    movie.time = static_cast<int32_t>(reader.Integer("time", 0, kInt32Max).value_or(0));
  } else if (key == "in") {
    movie.in = reader.Path("movie track");
  } else if (key == "external") {
    // Presence alone sets this and no value is read, which is why ParseMovie names the key apart
    // in its ReadOptions call.
    movie.external = true;
  } else if (key == "window") {
    movie.window = RectangleOrNone(reader, "window");
  } else if (key == "box") {
    movie.box = reader.Rectangle("box");
  } else if (key == "matrix") {
    movie.matrix = reader.Matrix("matrix");
  } else if (key == "refuse") {
    movie.refusals = ReadRefusals(reader, {{"new-tracks", refusal::kNewTracks}});
  } else if (key == "load-state") {
    movie.loadState = ReadLoadState(reader).value_or(movie.loadState);
  } else {
    return false;
  }
  return true;
}

// The root movie comes first and once; every other movie is played by a track or
// external, and what follows describes it.
bool DeclareMovie(ParseContext& context, LineReader& reader, const MovieStatement& movie) {
  // With neither in= nor external the line means the root. It is refused once a movie of either
  // sort has been declared, so a plain movie line after an in= line fails even when no root was
  // seen.
  if (!movie.in && !movie.external) {
    if (context.sawRootMovie || context.sawOtherMovie) {
      reader.Fail("a movie after the first needs in=PATH or external");
      return false;
    }
    context.sawRootMovie = true;
    // Finish hands this scale to the sample layout for samples that had to wait for it: at 600, a
    // sample without duration= lasts 600 units.
    context.timeScale = movie.timeScale;
    return true;
  }
  if (movie.external && !movie.id) {
    reader.Fail("an external movie needs id=, by which paths name it");
    return false;
  }
  std::variant<size_t, std::string> added = context.movies.AddMovie(movie.in, movie.timeScale);
  if (auto* error = std::get_if<std::string>(&added)) {
    reader.Fail(std::move(*error));
    return false;
  }
  // Set only after AddMovie has accepted the movie, so a refused line leaves the earlier one
  // described. ParseTrack adds its tracks to the movie of this index, and ParseSample files its
  // samples under it.
  context.describing = std::get<size_t>(added);
  context.sawOtherMovie = true;
  return true;
}

// Sets the kind and the media type together, deriving one from the other: a quoted code is kept as
// written and gives the kind, a word gives the kind and through it the code. It has to run before
// the options are read, because the key takers judge text=, samples=, depth= and others by
// track.kind.
bool ParseTrackKind(LineReader& reader, TrackStatement& track) {
  if (reader.AtEnd()) {
    reader.Fail("missing track kind (" + std::string(kKindChoices) + ")");
    return false;
  }
  // Peeking leaves the quote in the line, where QuotedCode needs to find it.
  if (reader.PeekWord().starts_with('\'')) {
    std::optional<uint32_t> type = reader.QuotedCode("track kind");
    if (!type) return false;
    track.kind = KindOfMediaType(*type);
    track.mediaType = *type;
    return true;
  }
  std::string_view word = reader.Word();
  if (std::optional<TrackKind> kind = KindOfWord(word)) {
    track.kind = *kind;
    track.mediaType = MediaTypeOfKind(*kind);
    return true;
  }
  reader.Fail("unknown track kind " + QuoteWord(word) + " (" + std::string(kKindChoices) + ")");
  return false;
}

// The depths an image description may give: 1 to 32 bits of colour, or 34 to 40 for 2
// to 8 bits of grey.
std::optional<int16_t> ReadDepth(LineReader& reader) {
  // The range alone is too wide, as 3 and 33 lie inside it; the list below turns them away. The
  // grey depths are 32 plus the bits of grey, so 36 is 4-bit grey.
  std::optional<int64_t> depth = reader.Integer("depth", 1, 40);
  if (!depth) return std::nullopt;
  for (int64_t allowed : {1, 2, 4, 8, 16, 24, 32, 34, 36, 40})
    if (*depth == allowed) return static_cast<int16_t>(*depth);
  reader.Fail("depth must be 1, 2, 4, 8, 16, 24, 32, 34, 36 or 40, got " + std::to_string(*depth));
  return std::nullopt;
}

// The keys of every track.
bool TakeTrackKey(LineReader& reader, TrackStatement& track, std::string_view key) {
  if (key == "name") {
    track.name = reader.String("track name").value_or("");
  } else if (key == "text") {
    // The kind was read before the options, so this holds wherever text= stands in the line. The
    // key is still reported as taken, which keeps TakeMediaKey from seeing it.
    if (track.kind != TrackKind::kText) {
      reader.Fail("only a text track has text=");
    } else {
      track.text = reader.String("track text").value_or("");
    }
  } else if (key == "width") {
    track.width = reader.FixedValue("width", 0, 32767);
  } else if (key == "height") {
    track.height = reader.FixedValue("height", 0, 32767);
  } else if (key == "at" || key == "matrix") {
    // Both keys fill the same field, so a matrix already there shows that the other came first, in
    // either order. The second value is still read, but the failure makes ParseTrack drop the
    // statement.
    if (track.matrix) reader.Fail("at= and matrix= cannot both be given");
    track.matrix = key == "at" ? reader.Translation("at") : reader.Matrix("matrix");
  } else if (key == "duration") {
    track.duration = static_cast<int32_t>(reader.Integer("duration", 0, kInt32Max).value_or(0));
  } else if (key == "usage") {
    track.usage = static_cast<uint32_t>(reader.Integer("usage", 0, kScriptIntegerMax).value_or(0));
  } else if (key == "layer") {
    track.layer = static_cast<int16_t>(reader.Integer("layer", INT16_MIN, INT16_MAX).value_or(0));
  } else if (key == "printable") {
    track.printable = static_cast<uint8_t>(reader.Integer("printable", 0, 1).value_or(0));
  } else if (key == "volume") {
    track.volume = static_cast<int16_t>(reader.Integer("volume", INT16_MIN, INT16_MAX).value_or(0));
  } else if (key == "layer") {
    track.layer = static_cast<int16_t>(reader.Integer("layer", INT16_MIN, INT16_MAX).value_or(0));
  } else if (key == "refuse") {
    // A sound track can refuse two things more than the other kinds, equalizer and metering; on
    // another kind those two words are not in the list given to ReadRefusals.
    if (track.kind == TrackKind::kSound) {
      track.refusals = ReadRefusals(reader, {{"dimensions", refusal::kDimensions},
                                             {"edits", refusal::kEdits},
                                             {"samples", refusal::kSamples},
                                             {"equalizer", refusal::kEqualizer},
                                             {"metering", refusal::kMetering}});
    } else {
      track.refusals = ReadRefusals(reader, {{"dimensions", refusal::kDimensions},
                                             {"edits", refusal::kEdits},
                                             {"samples", refusal::kSamples}});
    }
  } else {
    return false;
  }
  return true;
}

// The keys of a track's media, which a track without media does not have.
bool TakeMediaKey(LineReader& reader, TrackStatement& track, std::string_view key) {
  const bool hasMedia = track.kind != TrackKind::kNone;
  // Fails the reader with the key's name when the track has no media, and returns whether the
  // value may be read. Callers test it first, so a refused key leaves its field unset.
  auto mediaOnly = [&] {
    if (!hasMedia) reader.Fail("a track without media has no " + std::string(key) + "=");
    return hasMedia;
  };
  if (key == "timescale") {
    if (mediaOnly()) track.mediaTimeScale = static_cast<int32_t>(reader.Integer("time scale", 1, kInt32Max).value_or(1));
  } else if (key == "samples") {
    // The samples of a text track are counted one by one as ParseSample meets their lines; a count
    // given here as well would add to the same total in ParseTrack.
    if (track.kind == TrackKind::kText) {
      reader.Fail("a text track has sample lines, not samples=");
    } else if (mediaOnly()) {
      track.sampleCount =
          static_cast<int32_t>(reader.Integer("sample count", 0, int64_t{kMaxSamplesPerTrack}).value_or(0));
    }
  } else if (key == "mode") {
    if (mediaOnly()) track.mode = reader.Int32("graphics mode");
  } else if (key == "color") {
    if (mediaOnly()) track.color = reader.Color("color");
  } else if (key == "balance" || key == "max-bands") {
    // Comparing with the one kind that fits also refuses a track without media, so mediaOnly is
    // not needed here or for the video keys below.
    if (track.kind != TrackKind::kSound) {
      reader.Fail("only a sound track has " + std::string(key) + "=");
    } else if (key == "balance") {
      track.balance = static_cast<int16_t>(reader.Integer("balance", -128, 127).value_or(0));
    } else {
      track.maxBands = static_cast<size_t>(reader.Integer("max-bands", 0, int64_t{kMaxSoundBands}).value_or(0));
    }
  } else if (key == "frame-rate" || key == "depth") {
    if (track.kind != TrackKind::kVideo) {
      reader.Fail("only a video track has " + std::string(key) + "=");
    } else if (key == "frame-rate") {
      track.frameRate = reader.FixedValue("frame rate", 0, 32767);
    } else {
      track.depth = ReadDepth(reader);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Reads all options into a local statement, checks them, and only then declares the movie in the
// context. The statement is handed out last, so what is untouched when the line fails.
bool ParseMovie(ParseContext& context, LineReader& reader, StatementWhat& what) {
  MovieStatement movie;
  context.ReadOptions(
      reader, [&](std::string_view key) { return TakeMovieKey(reader, movie, key); }, {"external"});
  // This must precede DeclareMovie, which changes the context for good: a movie declared from a
  // half-read line would receive the tracks that follow.
  if (reader.Failed()) return false;
  if (movie.in && movie.external) {
    reader.Fail("a movie is played by a track (in=) or external, not both");
    return false;
  }
  // The ID is checked before the movie is added, so that a refused ID leaves no movie behind. It
  // can be stored only afterwards, when DeclareMovie has set the index it belongs to.
  if (movie.id && !Passes(reader, context.movies.CheckMovieID(*movie.id))) return false;
  if (!DeclareMovie(context, reader, movie)) return false;
  if (movie.id) context.movies.SetMovieID(context.describing, *movie.id);
  what = std::move(movie);
  return true;
}

// Reads ID, kind and options in that order, then declares the track in the movie being described.
// Later sprite, image, sample, node and hotspot lines find it through that declaration.
bool ParseTrack(ParseContext& context, LineReader& reader, StatementWhat& what) {
  TrackStatement track;
  std::optional<int64_t> id = reader.Integer("track ID", 1, kInt32Max);
  if (!id) return false;
  track.id = static_cast<host::TrackID>(*id);
  if (!ParseTrackKind(reader, track)) return false;
  // The key goes to TakeMediaKey only if TakeTrackKey does not know it; when neither does, the
  // false result tells ReadOptions so.
  context.ReadOptions(reader, [&](std::string_view key) {
    return TakeTrackKey(reader, track, key) || TakeMediaKey(reader, track, key);
  });
  if (reader.Failed()) return false;
  std::variant<DeclaredMovies::Track*, std::string> added =
      context.movies.AddTrack(context.describing, track.id, track.kind);
  if (auto* error = std::get_if<std::string>(&added)) {
    reader.Fail(std::move(*error));
    return false;
  }
  DeclaredMovies::Track& declared = *std::get<DeclaredMovies::Track*>(added);
  // SampleTimeScale prefers this scale to the movie's. With timescale=1000 on a text track, a
  // sample without duration= lasts 1000 units whatever the movie's scale is.
  declared.timeScale = track.mediaTimeScale;
  // The count joins the same total that sample lines add to one at a time, so AddSamples judges
  // both.
  if (track.sampleCount && !Passes(reader, context.movies.AddSamples(declared, static_cast<size_t>(*track.sampleCount))))
    return false;
  what = std::move(track);
  return true;
}

}  // namespace pelo::player
