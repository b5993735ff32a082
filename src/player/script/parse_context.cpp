/*
 * The readings that statement parsers share: track lookups, values that may be `none`, flag words,
 * refusal lists and load states. The readers take their words from the LineReader; on a bad one
 * they fail it with a message and return an empty, false or zero result. Track lookups search the
 * movies gathered in the context, so a track must be declared before a line that looks it up.
 */
#include "player/script/parse_context.h"

#include <utility>
#include <variant>

namespace pelo::player {

namespace {

struct KindName {
  std::string_view word;
  TrackKind kind;
};

constexpr KindName kKindNames[] = {
    {"sprite", TrackKind::kSprite}, {"text", TrackKind::kText}, {"video", TrackKind::kVideo},
    {"sound", TrackKind::kSound},   {"movie", TrackKind::kMovie}, {"vr", TrackKind::kVR},
    {"tween", TrackKind::kTween}, {"none", TrackKind::kNone},
};

}  // namespace

std::string_view KindWord(TrackKind kind) {
  for (const KindName& name : kKindNames)
    if (name.kind == kind) return name.word;
  // Not a word of the table, so KindOfWord does not turn it back into a kind.
  return "other";
}

std::optional<TrackKind> KindOfWord(std::string_view word) {
  for (const KindName& name : kKindNames)
    if (name.word == word) return name.kind;
  return std::nullopt;
}

// The result points at the declared track itself, so what a caller changes stays in the movie, as
// when ParseOn adds to eventBlocks. `id` is written only on success.
DeclaredMovies::Track* ParseContext::DescribedTrack(LineReader& reader, std::optional<TrackKind> kind,
                                                    host::TrackID* id) {
  std::optional<int32_t> read = reader.Int32("track ID");
  if (!read) return nullptr;
  auto& tracks = movies.MovieAt(describing).tracks;
  auto found = tracks.find(*read);
  if (found == tracks.end()) {
    reader.Fail("no track " + std::to_string(*read));
    return nullptr;
  }
  if (kind && found->second.kind != *kind) {
    reader.Fail("track " + std::to_string(*read) + " is not a " + std::string(KindWord(*kind)) + " track");
    return nullptr;
  }
  if (id) *id = *read;
  return &found->second;
}

std::optional<TrackPath> ParseContext::NamedTrack(LineReader& reader, std::optional<TrackKind> kind) {
  std::optional<TrackPath> path = reader.Path("track ID");
  if (!path) return std::nullopt;
  // The lookup only checks the track: the caller gets the path back, and a failed lookup hands its
  // own message to the reader.
  std::variant<DeclaredMovies::FoundTrack, std::string> found = movies.FindTrack(*path);
  if (auto* error = std::get_if<std::string>(&found)) {
    reader.Fail(std::move(*error));
    return std::nullopt;
  }
  if (kind && std::get<DeclaredMovies::FoundTrack>(found).track->kind != *kind) {
    reader.Fail("track " + FormatPath(*path) + " is not a " + std::string(KindWord(*kind)) + " track");
    return std::nullopt;
  }
  return path;
}

std::optional<std::optional<std::string>> TextOrNone(LineReader& reader, std::string_view what) {
  // An empty outer value means a failed read, an empty inner one means `none`. Keyword compares
  // the whole word, quotes included, so a quoted "none" is read as a string.
  if (reader.Keyword("none")) return std::optional<std::string>();
  std::optional<std::string> text = reader.String(what);
  if (!text) return std::nullopt;
  return text;
}

std::optional<platform::Rect> RectangleOrNone(LineReader& reader, std::string_view what) {
  // `none` and a malformed rectangle both come back empty; reader.Failed() tells them apart.
  if (reader.Keyword("none")) return std::nullopt;
  return reader.Rectangle(what);
}

bool Passes(LineReader& reader, std::optional<std::string> error) {
  if (!error) return true;
  reader.Fail(std::move(*error));
  return false;
}

std::optional<bool> Truth(LineReader& reader, std::string_view what) {
  std::optional<int64_t> value = reader.Integer(what, 0, 1);
  if (!value) return std::nullopt;
  return *value == 1;
}

uint32_t ReadRefusals(LineReader& reader, std::initializer_list<RefusalName> allowed) {
  std::string_view words = reader.Word();
  std::string choices;
  for (const RefusalName& name : allowed) choices += (choices.empty() ? "" : ", ") + std::string(name.word);
  uint32_t refusals = 0;
  // For `a,b` the first pass takes `a` and moves start to 2; the second takes `b` and sets start
  // to npos, which ends the loop. An empty entry, as after a trailing comma, is looked up like the
  // others.
  for (size_t start = 0; start != std::string_view::npos;) {
    const size_t comma = words.find(',', start);
    std::string_view word = words.substr(start, comma == std::string_view::npos ? comma : comma - start);
    start = comma == std::string_view::npos ? comma : comma + 1;
    const RefusalName* found = nullptr;
    for (const RefusalName& name : allowed)
      if (name.word == word) found = &name;
    if (!found) {
      reader.Fail("unknown refusal " + QuoteWord(word) + " (" + choices + ")");
      return 0;
    }
    refusals |= found->bit;
  }
  return refusals;
}

bool ReadFlagWords(LineReader& reader, std::initializer_list<FlagWord> flags, std::string_view unknown,
                   std::string_view twice) {
  while (!reader.AtEnd()) {
    bool* flag = nullptr;
    for (const FlagWord& candidate : flags) {
      // Testing !flag first keeps a pass to one word; otherwise two flags in a row could be
      // consumed with only the second one set.
      if (!flag && reader.Keyword(candidate.word)) flag = candidate.flag;
    }
    if (!flag) {
      reader.Fail(std::string(unknown) + QuoteWord(reader.Word()));
      return false;
    }
    // A flag that is true on entry counts as given, so callers pass flags that start false.
    if (*flag) {
      reader.Fail(std::string(twice));
      return false;
    }
    *flag = true;
  }
  return true;
}

std::optional<int32_t> ReadLoadState(LineReader& reader) {
  std::optional<int64_t> state = reader.Integer("load state", -1, 100000);
  if (!state) return std::nullopt;
  // A number such as 1500 passes the range above and is turned down here, with the message that
  // lists the accepted states.
  for (int32_t known : {host::load_state::kError, host::load_state::kLoading, host::load_state::kLoaded,
                        host::load_state::kPlayable, host::load_state::kPlaythroughOK, host::load_state::kComplete})
    if (*state == known) return known;
  reader.Fail("a load state is -1, 1000, 2000, 10000, 20000 or 100000, got " + std::to_string(*state));
  return std::nullopt;
}

}  // namespace pelo::player
