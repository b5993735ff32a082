#pragma once
// What the parse functions of every statement family share while a script is read: the
// movies its lines have declared so far, what those lines have settled (the movie being
// described, whether the description has ended, the on block being read), and the few
// readings that many statements make alike. A parse function writes the statement of
// the rest of its line; it returns false, or fails the reader, for a malformed line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/script/declared_movies.h"
#include "player/script/line_reader.h"
#include "player/script/statements.h"

namespace pelo::player {

// A sample as written, before its defaults are known.
struct PendingSample {
  int64_t line = 0;
  size_t movie = 0;
  host::TrackID track = 0;
  std::optional<int32_t> at;
  std::optional<int32_t> duration;
};

// An on block while its lines are read.
struct OpenBlock {
  int64_t line = 0;
  OnStatement statement;
  std::shared_ptr<std::vector<Statement>> body;
  size_t bytes = 0;
  bool failed = false;    // one of its lines is malformed
  bool tooLarge = false;  // reported once
};

struct ParseContext {
  std::string_view keyword;  // of the statement being parsed, as its messages name it
  DeclaredMovies movies;
  size_t describing = 0;  // the movie that description lines describe
  int32_t timeScale = 600;  // the root movie's, as stated so far
  bool sawRootMovie = false;
  bool sawOtherMovie = false;
  bool sawHost = false;
  bool sawPrefs = false;
  bool sawTestServer = false;
  bool sawAction = false;  // the description has ended
  bool inBlock = false;    // parsing a line of an on block
  std::optional<PendingSample> pendingSample;  // of the line being read
  std::optional<OpenBlock> block;
  size_t heldBlockBytes = 0;

  // What looks into the movies ends their description, unless an event block holds it.
  void EndDescription() {
    if (!inBlock) sawAction = true;
  }

  // A track of the movie being described, of the kind asked for when there is one.
  DeclaredMovies::Track* DescribedTrack(LineReader& reader, std::optional<TrackKind> kind,
                                        host::TrackID* id = nullptr);
  // A track that a path names from the root, of the kind asked for when there is one.
  std::optional<TrackPath> NamedTrack(LineReader& reader, std::optional<TrackKind> kind);

  // key=value pairs up to the end or a string, and the flag words given; `take` reads
  // the value of a key (or takes a flag) it knows and returns false for any other.
  template <class Take>
  void ReadOptions(LineReader& reader, Take take, std::initializer_list<std::string_view> flags = {}) const {
    // An unknown key ends the line, so only the few known keys can pile up here.
    std::vector<std::string_view> seen;
    while (!reader.Failed() && !reader.AtEnd() && !reader.AtString()) {
      std::optional<std::string_view> key;
      for (std::string_view flag : flags) {
        if (reader.Keyword(flag)) key = flag;
      }
      bool isFlag = key.has_value();
      if (!key) key = reader.Key();
      if (!key) return;
      if (std::find(seen.begin(), seen.end(), *key) != seen.end()) {
        reader.Fail(Excerpt(*key) + " is given twice");
        return;
      }
      seen.push_back(*key);
      if (!isFlag && !reader.ValueFollows()) {
        reader.Fail("missing value of " + Excerpt(*key));
        return;
      }
      if (!take(*key)) reader.Fail("unknown key " + QuoteWord(*key) + " for " + std::string(keyword));
    }
  }
};

// The word of a track kind as scripts write it ("sprite"); "other" for a kind of its
// own four-character type. And back: the kind of a word, or nothing.
std::string_view KindWord(TrackKind kind);
std::optional<TrackKind> KindOfWord(std::string_view word);

inline VariableValue ToVariableValue(Literal literal) {
  if (auto* text = std::get_if<std::string>(&literal)) return std::move(*text);
  if (auto* integer = std::get_if<int32_t>(&literal)) return static_cast<float>(*integer);
  return std::get<float>(literal);
}

inline void Equals(LineReader& reader) {
  if (!reader.Failed() && !reader.Symbol('=')) reader.Fail("missing \"=\"");
}
// A string, or `none` for no text at all.
std::optional<std::optional<std::string>> TextOrNone(LineReader& reader, std::string_view what);
// L,T,R,B, or `none` for no rectangle at all.
std::optional<platform::Rect> RectangleOrNone(LineReader& reader, std::string_view what);
// True when a declaration passes; else false, with the reader failed with its error.
bool Passes(LineReader& reader, std::optional<std::string> error);

// A statement of nothing but a string or `none`.
template <class Parsed>
bool ParseTextOrNone(LineReader& reader, StatementWhat& what, std::string_view description) {
  std::optional<std::optional<std::string>> text = TextOrNone(reader, description);
  if (!text) return false;
  what = Parsed{std::move(*text)};
  return true;
}

// A statement of nothing but an integer from `least` to `most`, of the field's type.
template <class Parsed, class Field>
bool ParseOneInteger(LineReader& reader, StatementWhat& what, std::string_view description, int64_t least,
                     int64_t most) {
  std::optional<int64_t> value = reader.Integer(description, least, most);
  if (!value) return false;
  what = Parsed{static_cast<Field>(*value)};
  return true;
}
// A 0 or 1.
std::optional<bool> Truth(LineReader& reader, std::string_view what);
// A movie load state: -1 (error), 1000, 2000, 10000, 20000 or 100000 (complete).
std::optional<int32_t> ReadLoadState(LineReader& reader);

// Flag words up to the end of the line, each at most once: false, with the reader failed
// with `unknown` and the word, or with `twice`, for anything else.
struct FlagWord {
  std::string_view word;
  bool* flag;
};
bool ReadFlagWords(LineReader& reader, std::initializer_list<FlagWord> flags, std::string_view unknown,
                   std::string_view twice);

// The words of a refuse= list, joined by commas, each one of `allowed`; as their bits.
struct RefusalName {
  std::string_view word;
  uint32_t bit;
};
uint32_t ReadRefusals(LineReader& reader, std::initializer_list<RefusalName> allowed);

}  // namespace pelo::player
