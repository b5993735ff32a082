/*
 * Parses a script line by line into statements, and reads the lines themselves from text or a
 * file. ScriptParser forwards to its Reader, which picks a parse function from a table by the
 * line's first word, checks the statement against the movies declared so far and records errors
 * instead of stopping. Two kinds of statement outlast their line: an on block is collected until
 * its end line, and a sample may wait for the root movie's time scale. Finish therefore has to
 * follow the last line, and its times belong to the waiting samples in order.
 */
#include "player/script.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#include "platform/dates.h"
#include "player/command_code.h"
#include "player/conversions.h"
#include "player/declared_movies.h"
#include "player/line_reader.h"
#include "player/properties.h"
#include "player/vr_world.h"

namespace pelo::player {

namespace {

using namespace script_limits;

constexpr int32_t kLargestVRNode = std::numeric_limits<int32_t>::max();
// The 1904 clock counts seconds in 32 bits: up to 2040-02-06 06:28:15.
constexpr int64_t kLatestSeconds1904 = std::numeric_limits<uint32_t>::max();
// In bytes. A zone's length is tested before the zone is looked up, so an overlong name is refused
// without a lookup.
constexpr size_t kMaxZoneOrLocale = 64;

// A variable holds a float or text, so an integer literal is rounded to the nearest float:
// 16777217 is stored as 16777216. The literal is taken by value so that its text can be moved out.
VariableValue ToVariableValue(Literal literal) {
  if (auto* text = std::get_if<std::string>(&literal)) return std::move(*text);
  if (auto* integer = std::get_if<int32_t>(&literal)) return static_cast<float>(*integer);
  return std::get<float>(literal);
}

// A sample as written, before its defaults are known.
struct PendingSample {
  // ParseSample leaves this at 0, and ParseLine fills it in once the whole line has been accepted.
  int64_t line = 0;
  // The index of the movie among the declared ones, not the ID that a movie line gives with id=.
  size_t movie = 0;
  host::TrackID track = 0;
  std::optional<int32_t> at;
  std::optional<int32_t> duration;
};

// Each sample starts where the track's previous one ends and lasts one second, unless
// it says otherwise.
class SampleLayout {
 public:
  struct Placed {
    SampleTimes times;                 // cut at the end of time when it ends too late
    std::optional<std::string> error;  // it overlaps the previous sample or ends too late
  };

  // With a time scale of 600, a first sample without times gets 0 to 600. A second with at=300
  // overlaps it and is an error, but still moves the track's end to 900, so a third without times
  // starts at 900. A sample that starts later than the track's end is accepted and leaves a gap.
  Placed Place(const PendingSample& sample, int32_t timeScale) {
    // The movie takes the high 32 bits of the key and the track ID the low 32, so equal track IDs
    // in two movies keep separate ends. A track seen for the first time gets an entry of 0, which
    // is where its first sample starts.
    int64_t& trackEnd = trackEnds_[(uint64_t{sample.movie} << 32) | static_cast<uint32_t>(sample.track)];
    int64_t at = sample.at.value_or(trackEnd);
    // The sum is made in 64 bits because a start and a duration that each fit 32 bits can pass the
    // limit together. At 2147483000 with a duration of 1000 the end is 2147484000, so the duration
    // is cut to 647 and the sample is reported.
    int64_t end = at + sample.duration.value_or(timeScale);
    Placed placed{{static_cast<int32_t>(at), static_cast<int32_t>(std::min(end, kInt32Max) - at)}, std::nullopt};
    if (at < trackEnd) {
      placed.error = "sample starts at " + std::to_string(at) + ", before the previous sample ends at " +
                     std::to_string(trackEnd);
    } else if (end > kInt32Max) {
      placed.error = "sample ends after " + std::to_string(kInt32Max);
    }
    // The track goes on from here even after a wrong sample, so that each wrong sample
    // is reported on its own.
    trackEnd = end;
    return placed;
  }

 private:
  std::unordered_map<uint64_t, int64_t> trackEnds_;  // by movie and track
};

struct KindName {
  std::string_view word;
  TrackKind kind;
  host::MediaType type;
};

// The table is read both ways, from word or type to kind and from kind to word or type. The none
// row has type 0, which the search by type must skip. TrackKind::kOther has no row, so each search
// by kind needs its own fallback.
constexpr KindName kKindNames[] = {
    {"sprite", TrackKind::kSprite, platform::FourCC("sprt")}, {"text", TrackKind::kText, platform::FourCC("text")},
    {"video", TrackKind::kVideo, platform::FourCC("vide")},   {"sound", TrackKind::kSound, platform::FourCC("soun")},
    {"movie", TrackKind::kMovie, platform::FourCC("moov")},   {"vr", TrackKind::kVR, platform::FourCC("qtvr")},
    {"none", TrackKind::kNone, 0},
};

constexpr std::string_view kKindChoices = "sprite, text, video, sound, movie, vr, none or a type such as 'musi'";

std::string_view KindWord(TrackKind kind) {
  for (const KindName& name : kKindNames)
    if (name.kind == kind) return name.word;
  return "other";
}

// "YYYY-MM-DD HH:MM:SS" as local seconds since 1904, or nothing when it is not such a
// time on the 1904 clock.
std::optional<uint32_t> LocalSecondsOfText(std::string_view text) {
  // The length is tested first, which keeps the fixed positions read here and in field() within
  // the text. The separators must match exactly, so a date with one-digit months or a T between
  // date and time is refused.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return std::nullopt;
  // Reads a run of decimal digits at a fixed place. Signs and spaces are refused, so a field
  // cannot come out negative, and at most four digits are read, so the value cannot overflow.
  auto field = [&](size_t start, size_t length) -> std::optional<int64_t> {
    int64_t value = 0;
    for (size_t k = start; k < start + length; ++k) {
      if (text[k] < '0' || text[k] > '9') return std::nullopt;
      value = value * 10 + (text[k] - '0');
    }
    return value;
  };
  std::optional<int64_t> year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2),
                         minute = field(14, 2), second = field(17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  platform::LongDateRecord fields;  // four and two digits fit its 16-bit fields
  fields.year = static_cast<int16_t>(*year);
  fields.month = static_cast<int16_t>(*month);
  fields.day = static_cast<int16_t>(*day);
  fields.hour = static_cast<int16_t>(*hour);
  fields.minute = static_cast<int16_t>(*minute);
  fields.second = static_cast<int16_t>(*second);
  // The digits may still spell a day or an hour that does not exist; this call is what refuses
  // such a date and turns a real one into seconds.
  std::optional<platform::LongDateTime> seconds =
      platform::ValidDate(fields, platform::kDateFields | platform::kTimeFields);
  // The range test comes before the narrowing cast, which would otherwise wrap a later date round
  // to an early one. The first second of 1904 gives 0, and 2040-02-06 06:28:15 gives 4294967295.
  if (!seconds || *seconds < 0 || *seconds > kLatestSeconds1904) return std::nullopt;
  return static_cast<uint32_t>(*seconds);
}

}  // namespace

// Type 0 belongs to the none row and is passed over, so a zero type comes back as kOther and not
// as kNone.
TrackKind KindOfMediaType(host::MediaType type) {
  for (const KindName& name : kKindNames)
    if (name.type != 0 && name.type == type) return name.kind;
  return TrackKind::kOther;
}

// The result is 0 both for kNone and for kOther, so the type of a track of another kind cannot be
// recovered from its kind. ParseTrackKind keeps that type in the statement for this reason.
host::MediaType MediaTypeOfKind(TrackKind kind) {
  for (const KindName& name : kKindNames)
    if (name.kind == kind) return name.type;
  return 0;
}

// Movie ID 2 with tracks 3 and 5 gives "2:3/5"; without a movie ID the same tracks give "3/5".
std::string FormatPath(const TrackPath& path) {
  std::string text = path.movieID ? std::to_string(*path.movieID) + ":" : "";
  for (size_t k = 0; k < path.tracks.size(); ++k) {
    if (k > 0) text += '/';
    text += std::to_string(path.tracks[k]);
  }
  return text;
}

// Two values are the same when they have as many items and the items agree in order. Numbers are
// compared as numbers, and two NaNs count as equal, which plain comparison would deny; without
// that, an expected NaN could not match.
bool SameValue(const ValueItems& a, const ValueItems& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    const auto* x = std::get_if<double>(&a[k]);
    const auto* y = std::get_if<double>(&b[k]);
    if (x && y) {
      if (!(*x == *y || (*x != *x && *y != *y))) return false;
    } else if (a[k] != b[k]) {
      return false;
    }
  }
  return true;
}

// Writes the value as a quoted four-character code when its four bytes are all printable ASCII and
// none is a quote, and as a decimal number otherwise. 0x6D6F7573 gives 'mous', while 1 starts with
// a zero byte and gives "1".
std::string FormatEventType(int32_t eventType) {
  auto code = static_cast<uint32_t>(eventType);
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = static_cast<char>(code >> shift);
    // Where char is signed, bytes from 0x80 up are negative and fail the lower bound; where it is
    // unsigned they fail the upper one. Either way the decimal form of the whole value replaces
    // the text begun so far.
    if (c < 0x20 || c > 0x7E || c == '\'') return std::to_string(eventType);
    text += c;
  }
  return text + "'";
}

std::string FormatProperty(const PropertyRef& property) {
  std::string text(PropertyOwnerWord(property.owner));
  if (property.path) text += " " + FormatPath(*property.path);
  // Only sprites and images carry an item, a sprite ID or an image index; for the other owners the
  // field has no meaning and is left out.
  if (property.owner == PropertyOwner::kSprite || property.owner == PropertyOwner::kImage)
    text += " " + std::to_string(property.item);
  return text + " " + property.key;
}

// ---- the errors ----

void ScriptErrors::Add(ScriptError error) {
  // Counted before the bound is applied, so that errors dropped below still enter the total.
  ++count_;
  // Errors come in line order, except for samples, which may be resolved at the end.
  auto place = std::upper_bound(reported_.begin(), reported_.end(), error.line,
                                [](int64_t line, const ScriptError& reported) { return line < reported.line; });
  size_t index = static_cast<size_t>(place - reported_.begin());
  // The list is full and the new error sorts after everything kept, so it is dropped. Because
  // upper_bound is used, an error on the same line as the last one kept also lands here, and
  // errors of one line stay in the order they were added.
  if (index == kMaxReported) return;
  // Room is made by giving up the error with the highest line. The index is below the old size, so
  // it is still a valid place after the removal.
  if (reported_.size() == kMaxReported) reported_.pop_back();
  reported_.insert(reported_.begin() + static_cast<std::ptrdiff_t>(index), std::move(error));
}

// ---- the parser ----

class ScriptParser::Reader {
 public:
  // With a scale given, samples without a scale of their own are placed as they are read. Without
  // one they are held until Finish, because the root movie's line may still be to come.
  explicit Reader(std::optional<int32_t> movieTimeScale) : knownTimeScale_(movieTimeScale) {}

  // Returns true only when a complete statement is ready in `statement`. False covers blank lines,
  // malformed lines, an on line, the lines held in its block and a sample placed wrongly; the
  // difference shows in Errors. SampleWaits tells something about this line only after a true
  // return, since a blank line returns before the flag is reset.
  bool ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
    LineReader reader(line);
    if (reader.AtEnd()) return false;
    sampleWaits_ = false;
    // While a block is open its lines bypass the normal path, so that they are held instead of
    // being returned one by one.
    if (block_) return ParseBlockLine(lineNumber, line, reader, statement);
    // Cleared before parsing, since a sample left from an earlier line would make the test below
    // treat this line as a sample.
    pendingSample_.reset();
    std::string_view word = reader.Word();
    bool parsed = ParseStatement(word, reader, statement.what);
    // Called before the outcome is tested, so that an objection to the end of the line rejects it
    // as any other error does.
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      // The lines of a block whose on line is wrong are passed over up to its end.
      block_.reset();
      // The block is opened as failed and as too large already, so its lines are neither parsed
      // nor reported for size. Without it they would run as ordinary statements, and the end line
      // would be an error of its own. A missing end is still reported, at the number of the on
      // line.
      if (word == "on") block_ = OpenBlock{lineNumber, {}, std::make_shared<std::vector<Statement>>(), 0, true, true};
      return false;
    }
    statement.line = lineNumber;
    // ParseOn has just opened the block but does not know the line number, so it is set here.
    if (block_) {
      // The statement comes with the block's end.
      block_->line = lineNumber;
      return false;
    }
    // ParseSample recorded the sample but could not place it: the line number is known here, and a
    // line with something wrong at its end must not move the track's end.
    if (pendingSample_) {
      pendingSample_->line = lineNumber;
      return PlaceSample(*pendingSample_, std::get<SampleStatement>(statement.what));
    }
    return true;
  }

  // Must be called once, after the last line. It returns one pair of times per waiting sample, in
  // reading order, including the samples it reports as wrong, so that a caller can match times to
  // statements by position.
  std::vector<SampleTimes> Finish() {
    if (block_) {
      errors_.Add({block_->line, "the on block has no end"});
      block_.reset();
    }
    std::vector<SampleTimes> times;
    times.reserve(samples_.size());
    for (const PendingSample& sample : samples_) {
      // By now timeScale_ is final: the root movie's scale, or 600 when no root movie line was
      // accepted.
      SampleLayout::Placed placed = layout_.Place(sample, timeScale_);
      if (placed.error) errors_.Add({sample.line, std::move(*placed.error)});
      times.push_back(placed.times);
    }
    // The samples are cleared and their memory given back, since a long script may have held very
    // many of them and the parser may live on for its errors.
    samples_.clear();
    samples_.shrink_to_fit();
    return times;
  }

  const ScriptErrors& Errors() const { return errors_; }
  int32_t MovieTimeScale() const { return timeScale_; }
  bool SampleWaits() const { return sampleWaits_; }

 private:
  using What = decltype(Statement::what);
  // Writes the statement of the rest of the line into `what`; false, or a failed
  // reader, when the line is malformed.
  using Parse = bool (Reader::*)(LineReader&, What&);

  // Where a statement may stand: a description only before the first action, a control
  // statement ends the description, and the others go anywhere.
  enum class Place { kDescription, kControl, kAnywhere };

  // One row of the statement table: the first word of a line, where the line may stand, and the
  // member function that parses what follows the word.
  struct Rule {
    std::string_view word;
    Place place;
    Parse parse;
  };
  // Every statement but the actions, whose first word is a command code. A statement is
  // its struct in statements.h, its parse function below, its row here, and the
  // player's Run for it.
  static std::span<const Rule> Rules();

  // An on block while its lines are read.
  struct OpenBlock {
    int64_t line = 0;
    OnStatement statement;
    // Kept apart from the statement while the block is open and moved into it at the end line, so
    // a block that fails is dropped with its body.
    std::shared_ptr<std::vector<Statement>> body;
    // Counts the bytes of this block's lines without their line ends. Lines that are passed over
    // after an error are counted as well.
    size_t bytes = 0;
    bool failed = false;    // one of its lines is malformed
    bool tooLarge = false;  // reported once
  };

  std::optional<int32_t> knownTimeScale_;
  ScriptErrors errors_;
  // What the description has declared so far. Later lines are checked against it, so a track must
  // be declared before the sprites, images, samples, nodes or blocks that belong to it.
  DeclaredMovies movies_;
  // Starts at 0, the root movie, so track lines can stand before any movie line. Each further
  // movie moves it on, and there is no way back to an earlier movie.
  size_t describing_ = 0;  // the movie that description lines describe
  bool sawRootMovie_ = false;
  bool sawOtherMovie_ = false;
  bool sawHost_ = false;
  bool sawPrefs_ = false;
  // Set by the first action or control statement and by lines that look into the movies. It stays
  // set, and from then on description lines are refused.
  bool sawAction_ = false;
  bool inBlock_ = false;  // parsing a line of an on block
  // Starts at the same default a movie line without timescale= gets, so a script without a root
  // movie line behaves the same.
  int32_t timeScale_ = 600;
  SampleLayout layout_;
  std::vector<PendingSample> samples_;          // waiting for the root's time scale
  std::optional<PendingSample> pendingSample_;  // of the line being read
  bool sampleWaits_ = false;
  std::optional<OpenBlock> block_;
  // The sum over the whole script: bytes of block lines plus a fixed charge for each block. It
  // does not go down when a block ends, because finished blocks live on in their statements.
  size_t heldBlockBytes_ = 0;

  bool ParseStatement(std::string_view word, LineReader& reader, What& what) {
    // Every statement word is lower case; a command code starts with a capital.
    const bool lowerCase = word[0] >= 'a' && word[0] <= 'z';
    // A word that does not start with a lower case letter gets an empty table and goes straight to
    // the command code test. The first character is compared before the whole word, which rules
    // out nearly all rows cheaply.
    for (const Rule& rule : lowerCase ? Rules() : std::span<const Rule>()) {
      if (rule.word[0] != word[0] || rule.word != word) continue;
      // The end word needs no exception, as ParseBlockLine has taken it before a line gets here.
      // An on within a block is refused by this test, so blocks do not nest.
      if (inBlock_ && rule.word != "show" && rule.word != "expect") {
        reader.Fail("an on block holds only actions, show and expect lines");
        return false;
      }
      if (rule.place == Place::kDescription && sawAction_) {
        reader.Fail(std::string(word) + " must come before the first action");
        return false;
      }
      // Set before the parse function runs, so even a malformed control line closes the
      // description.
      if (rule.place == Place::kControl) sawAction_ = true;
      return (this->*rule.parse)(reader, what);
    }
    if (std::optional<uint32_t> code = ParseCommandCode(word)) {
      // Inside an on block this has no effect, so actions held there do not close the description,
      // while an action that stands alone does.
      EndDescription();
      return ParseAction(*code, reader, what);
    }
    reader.Fail("unknown statement " + QuoteWord(word));
    return false;
  }

  // A line between `on` and `end`: held in the block, which is one statement at its end.
  bool ParseBlockLine(int64_t lineNumber, std::string_view line, LineReader& reader, Statement& statement) {
    // Returns true only for the end line of a block without errors, when the whole block is handed
    // out as one statement carrying the number of its on line. Each other line is held, counted or
    // reported, and gives false.
    OpenBlock& block = *block_;
    if (reader.Keyword("end")) {
      reader.End();
      // Worked out before block_ is reset, because `block` refers into it and must not be used
      // after that.
      bool good = !block.failed && !reader.Failed();
      if (reader.Failed()) errors_.Add({lineNumber, reader.Error()});
      if (good) {
        block.statement.body = std::move(block.body);
        statement.line = block.line;
        statement.what = std::move(block.statement);
      }
      block_.reset();
      return good;
    }
    // Counting goes on after a malformed line, so a block that has already failed can still be
    // reported once for its size.
    block.bytes += line.size();
    heldBlockBytes_ += line.size();
    if (!block.tooLarge) {
      std::optional<std::string> problem;
      // The count is tested before this line is added, the bytes with this line included. Only the
      // first limit passed is reported, and tooLarge keeps later lines from repeating it.
      if (block.body->size() == kMaxBlockStatements)
        problem = "an on block holds at most " + std::to_string(kMaxBlockStatements) + " statements";
      else if (block.bytes > kMaxBlockBytes)
        problem = "an on block holds at most " + std::to_string(kMaxBlockBytes) + " bytes of lines";
      else if (heldBlockBytes_ > kMaxHeldBlockBytes)
        problem = "the on blocks of a script hold at most " + std::to_string(kMaxHeldBlockBytes) + " bytes of lines";
      if (problem) {
        errors_.Add({lineNumber, std::move(*problem)});
        block.tooLarge = block.failed = true;
      }
    }
    // After the first error the remaining lines are passed over without parsing, so a block
    // reports at most one malformed line.
    if (block.failed) return false;
    // The line is parsed directly into the body, which saves a move; the entry has to be removed
    // again when the line turns out to be malformed.
    Statement& held = block.body->emplace_back();
    // The flag must cover exactly this call. It restricts which statements are allowed and keeps
    // EndDescription from acting; left set, it would impose the rules of a block on the lines
    // after it.
    inBlock_ = true;
    bool parsed = ParseStatement(reader.Word(), reader, held.what);
    inBlock_ = false;
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      block.body->pop_back();
      block.failed = true;
      return false;
    }
    held.line = lineNumber;
    // A held line is no statement of its own yet, so the caller gets nothing for it.
    return false;
  }

  // Gives the sample its times now when the scale is known. Otherwise the statement is returned
  // with zero times and the caller sees it through SampleWaits. A wrong sample that can be placed
  // now yields an error and no statement.
  bool PlaceSample(const PendingSample& pending, SampleStatement& sample) {
    std::optional<int32_t> scale = SampleTimeScale(pending);
    if (!scale) {
      // Pushing the sample and returning true go together: each entry here stands for one
      // statement the caller has received, and Finish relies on that order.
      samples_.push_back(pending);
      sampleWaits_ = true;
      return true;
    }
    SampleLayout::Placed placed = layout_.Place(pending, *scale);
    if (placed.error) {
      errors_.Add({pending.line, std::move(*placed.error)});
      return false;
    }
    sample.at = placed.times.at;
    sample.duration = placed.times.duration;
    return true;
  }

  // The time scale that makes a sample's default second: its track's, its movie's, or
  // the root movie's, which a first reading knows only at the end.
  std::optional<int32_t> SampleTimeScale(const PendingSample& sample) {
    DeclaredMovies::Movie& movie = movies_.MovieAt(sample.movie);
    // The lookup by at() cannot miss, because ParseSample found the track in this same movie
    // before it recorded the sample.
    const DeclaredMovies::Track& track = movie.tracks.at(sample.track);
    // The nearest scale wins. For a track with timescale=1000 in a movie of 600, the default
    // duration is 1000.
    if (track.timeScale) return track.timeScale;
    if (movie.timeScale) return movie.timeScale;
    return knownTimeScale_;
  }

  // key=value pairs up to the end or a string, and the flag words given; `take` reads
  // the value of a key (or takes a flag) it knows and returns false for any other.
  template <class Take>
  void ParseOptions(LineReader& reader, std::string_view statement, Take take,
                    std::initializer_list<std::string_view> flags = {}) {
    // An unknown key ends the line, so only the few known keys can pile up here.
    std::vector<std::string_view> seen;
    // Stopping at a string lets a sample line end with its text after the options. Statements
    // without a closing string leave one unread, for End to judge.
    while (!reader.Failed() && !reader.AtEnd() && !reader.AtString()) {
      std::optional<std::string_view> key;
      for (std::string_view flag : flags) {
        if (reader.Keyword(flag)) key = flag;
      }
      // Remembered because a flag stands alone, while a key must be followed by a value.
      bool isFlag = key.has_value();
      if (!key) key = reader.Key();
      if (!key) return;
      // Flags are checked for repeats as well as keys, so "current current" is refused like "name"
      // given twice.
      if (std::find(seen.begin(), seen.end(), *key) != seen.end()) {
        reader.Fail(Excerpt(*key) + " is given twice");
        return;
      }
      seen.push_back(*key);
      if (!isFlag && !reader.ValueFollows()) {
        reader.Fail("missing value of " + Excerpt(*key));
        return;
      }
      // False from `take` means the key is unknown. A known key with a wrong value must answer
      // true, after the reader has been failed, or the line would be treated as having an unknown
      // key.
      if (!take(*key)) reader.Fail("unknown key " + QuoteWord(*key) + " for " + std::string(statement));
    }
  }

  // A track of the movie being described, of the kind asked for when there is one.
  DeclaredMovies::Track* DescribedTrack(LineReader& reader, std::optional<TrackKind> kind,
                                        host::TrackID* id = nullptr) {
    // Looks only in the movie being described, by plain track ID, unlike NamedTrack, which follows
    // a path from the root. The returned record is the declared one, so callers change it in
    // place. The ID is written only on success.
    std::optional<int32_t> read = reader.Int32("track ID");
    if (!read) return nullptr;
    auto& tracks = movies_.MovieAt(describing_).tracks;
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

  // A track that a path names from the root, of the kind asked for when there is one.
  std::optional<TrackPath> NamedTrack(LineReader& reader, std::optional<TrackKind> kind) {
    // Checks a path against the description, which is why statements that use it need the track to
    // be declared on an earlier line. The path itself is returned, since the record found serves
    // only for the check.
    std::optional<TrackPath> path = reader.Path("track ID");
    if (!path) return std::nullopt;
    std::variant<DeclaredMovies::FoundTrack, std::string> found = movies_.FindTrack(*path);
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

  void Equals(LineReader& reader) {
    // Does nothing once the reader has failed, so an earlier error in the line is not followed by
    // a complaint about the sign.
    if (!reader.Failed() && !reader.Symbol('=')) reader.Fail("missing \"=\"");
  }

  // A string, or `none` for no text at all.
  std::optional<std::optional<std::string>> TextOrNone(LineReader& reader, std::string_view what) {
    // The outer optional tells whether the read succeeded and the inner one whether there is text.
    // Here the outer one is filled and the inner one empty; returning std::nullopt instead would
    // mean a malformed line.
    if (reader.Keyword("none")) return std::optional<std::string>();
    std::optional<std::string> text = reader.String(what);
    if (!text) return std::nullopt;
    return text;
  }

  // What looks into the movies ends their description, unless an event block holds it.
  void EndDescription() {
    // An on block is itself part of the description, so after a block full of actions a further
    // track or sprite line is still accepted.
    if (!inBlock_) sawAction_ = true;
  }

  // A 0 or 1.
  std::optional<bool> Truth(LineReader& reader, std::string_view what) {
    std::optional<int64_t> value = reader.Integer(what, 0, 1);
    if (!value) return std::nullopt;
    return *value == 1;
  }

  // ---- the description ----

  bool ParseMovie(LineReader& reader, What& what) {
    // The fallbacks given to value_or only fill the field after a failed read. The reader has
    // failed by then and the line is refused after the options, so they do not end up in a movie.
    MovieStatement movie;
    ParseOptions(
        reader, "movie",
        [&](std::string_view key) {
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
            movie.external = true;
          } else if (key == "window") {
            if (reader.Keyword("none")) {
              // The field distinguishes three cases: not given, given as none, and given as a
              // rectangle. This fills the outer optional with an empty inner one for none.
              movie.window = std::optional<platform::Rect>();
            } else {
              movie.window = std::optional<platform::Rect>(reader.Rectangle("window"));
            }
          } else if (key == "box") {
            movie.box = reader.Rectangle("box");
          } else if (key == "matrix") {
            movie.matrix = reader.Matrix("matrix");
          } else if (key == "refuse") {
            movie.refusals = ReadRefusals(reader, {{"new-tracks", refusal::kNewTracks}});
          } else {
            return false;
          }
          return true;
        },
        {"external"});
    if (reader.Failed()) return false;
    if (movie.in && movie.external) {
      reader.Fail("a movie is played by a track (in=) or external, not both");
      return false;
    }
    // The ID is checked before anything is registered, so a refused ID leaves the declared movies
    // and the seen flags as they were.
    if (movie.id) {
      if (std::optional<std::string> error = movies_.CheckMovieID(*movie.id)) {
        reader.Fail(std::move(*error));
        return false;
      }
    }
    if (!movie.in && !movie.external) {
      // The root movie can be described once and only before any other movie, but tracks may come
      // before its line, since they go to movie 0 by default.
      if (sawRootMovie_ || sawOtherMovie_) {
        reader.Fail("a movie after the first needs in=PATH or external");
        return false;
      }
      sawRootMovie_ = true;
      // Only the root's scale is kept here, as the last resort for samples. Other movies pass
      // theirs to AddMovie.
      timeScale_ = movie.timeScale;
    } else {
      if (movie.external && !movie.id) {
        reader.Fail("an external movie needs id=, by which paths name it");
        return false;
      }
      std::variant<size_t, std::string> added = movies_.AddMovie(movie.in, movie.timeScale);
      if (auto* error = std::get_if<std::string>(&added)) {
        reader.Fail(std::move(*error));
        return false;
      }
      // From this line on, track, sprite and sample lines belong to the new movie.
      describing_ = std::get<size_t>(added);
      sawOtherMovie_ = true;
    }
    // Done last, when describing_ is the right index in both cases: 0 for the root, or the movie
    // just added.
    if (movie.id) movies_.SetMovieID(describing_, *movie.id);
    what = std::move(movie);
    return true;
  }

  bool ParseTrackKind(LineReader& reader, TrackStatement& track) {
    if (reader.AtEnd()) {
      reader.Fail("missing track kind (" + std::string(kKindChoices) + ")");
      return false;
    }
    // A quoted code names the media type itself. 'sprt' gives the sprite kind just as the word
    // sprite does, while a code outside the table gives kOther and keeps its own type.
    if (reader.PeekWord().starts_with('\'')) {
      std::optional<uint32_t> type = reader.QuotedCode("track kind");
      if (!type) return false;
      track.kind = KindOfMediaType(*type);
      track.mediaType = *type;
      return true;
    }
    std::string_view word = reader.Word();
    // Only the words of the table are matched here, so a media type without its quotes is an
    // unknown kind.
    for (const KindName& name : kKindNames) {
      if (name.word != word) continue;
      track.kind = name.kind;
      track.mediaType = name.type;
      return true;
    }
    reader.Fail("unknown track kind " + QuoteWord(word) + " (" + std::string(kKindChoices) + ")");
    return false;
  }

  bool ParseTrack(LineReader& reader, What& what) {
    TrackStatement track;
    std::optional<int64_t> id = reader.Integer("track ID", 1, kInt32Max);
    if (!id) return false;
    track.id = static_cast<host::TrackID>(*id);
    if (!ParseTrackKind(reader, track)) return false;
    const bool hasMedia = track.kind != TrackKind::kNone;
    // Fails the reader for a key that needs media. The option function still answers true for such
    // a key, because the key is known and only the kind of track is wrong.
    auto mediaOnly = [&](std::string_view key) {
      if (!hasMedia) reader.Fail("a track without media has no " + std::string(key) + "=");
      return hasMedia;
    };
    ParseOptions(reader, "track", [&](std::string_view key) {
      if (key == "name") {
        track.name = reader.String("track name").value_or("");
      } else if (key == "text") {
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
        // Both keys write the same field, so the second one is refused in either order. The repeat
        // check in ParseOptions cannot catch this, since the two keys have different names.
        if (track.matrix) reader.Fail("at= and matrix= cannot both be given");
        track.matrix = key == "at" ? reader.Translation("at") : reader.Matrix("matrix");
      } else if (key == "duration") {
        track.duration = static_cast<int32_t>(reader.Integer("duration", 0, kInt32Max).value_or(0));
      } else if (key == "timescale") {
        if (mediaOnly(key)) track.mediaTimeScale = static_cast<int32_t>(reader.Integer("time scale", 1, kInt32Max).value_or(1));
      } else if (key == "samples") {
        // Text tracks count their samples from the sample lines, each adding one, so a count given
        // here would be a second source for the same number.
        if (track.kind == TrackKind::kText) {
          reader.Fail("a text track has sample lines, not samples=");
        } else if (mediaOnly(key)) {
          track.sampleCount =
              static_cast<int32_t>(reader.Integer("sample count", 0, int64_t{kMaxSamplesPerTrack}).value_or(0));
        }
      } else if (key == "usage") {
        track.usage = static_cast<uint32_t>(reader.Integer("usage", 0, kScriptIntegerMax).value_or(0));
      } else if (key == "printable") {
        track.printable = static_cast<uint8_t>(reader.Integer("printable", 0, 1).value_or(0));
      } else if (key == "mode") {
        if (mediaOnly(key)) track.mode = reader.Int32("graphics mode");
      } else if (key == "color") {
        if (mediaOnly(key)) track.color = reader.Color("color");
      } else if (key == "frame-rate" || key == "depth") {
        if (track.kind != TrackKind::kVideo) {
          reader.Fail("only a video track has " + std::string(key) + "=");
        } else if (key == "frame-rate") {
          track.frameRate = reader.FixedValue("frame rate", 0, 32767);
        } else {
          track.depth = ReadDepth(reader);
        }
      } else if (key == "refuse") {
        track.refusals = ReadRefusals(reader, {{"dimensions", refusal::kDimensions},
                                               {"edits", refusal::kEdits},
                                               {"samples", refusal::kSamples}});
      } else {
        return false;
      }
      return true;
    });
    // The track is declared only after the whole option list has been read without error.
    if (reader.Failed()) return false;
    std::variant<DeclaredMovies::Track*, std::string> added = movies_.AddTrack(describing_, track.id, track.kind);
    if (auto* error = std::get_if<std::string>(&added)) {
      reader.Fail(std::move(*error));
      return false;
    }
    DeclaredMovies::Track& declared = *std::get<DeclaredMovies::Track*>(added);
    // Has to be set before sample lines for this track arrive, because SampleTimeScale asks the
    // track first.
    declared.timeScale = track.mediaTimeScale;
    if (track.sampleCount) {
      if (std::optional<std::string> error = movies_.AddSamples(declared, static_cast<size_t>(*track.sampleCount))) {
        reader.Fail(std::move(*error));
        return false;
      }
    }
    what = std::move(track);
    return true;
  }

  // The words of a refuse= list, joined by commas, each one of `allowed`; as their bits.
  struct RefusalName {
    std::string_view word;
    uint32_t bit;
  };
  // Splits the word at its commas and joins the matching bits, so "edits,samples" gives both bits
  // and a repeated word changes nothing. An empty piece, as after a trailing comma, matches no
  // name and fails. On failure the result is 0.
  uint32_t ReadRefusals(LineReader& reader, std::initializer_list<RefusalName> allowed) {
    std::string_view words = reader.Word();
    std::string choices;
    for (const RefusalName& name : allowed) choices += (choices.empty() ? "" : ", ") + std::string(name.word);
    uint32_t refusals = 0;
    // The loop ends when no further comma is found. After a trailing comma the start equals the
    // length of the word, which substr accepts, so the last piece is empty and not skipped.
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

  // The depths an image description may give: 1 to 32 bits of colour, or 34 to 40 for 2
  // to 8 bits of grey.
  std::optional<int16_t> ReadDepth(LineReader& reader) {
    // The range only rejects values far off; the list below decides. 33 passes the range and is
    // then refused.
    std::optional<int64_t> depth = reader.Integer("depth", 1, 40);
    if (!depth) return std::nullopt;
    for (int64_t allowed : {1, 2, 4, 8, 16, 24, 32, 34, 36, 40})
      if (*depth == allowed) return static_cast<int16_t>(*depth);
    reader.Fail("depth must be 1, 2, 4, 8, 16, 24, 32, 34, 36 or 40, got " + std::to_string(*depth));
    return std::nullopt;
  }

  bool ParseSprite(LineReader& reader, What& what) {
    SpriteStatement sprite;
    // Track and sprite ID are both read before either is tested, so the reader has moved past both
    // when the decision is made.
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kSprite, &sprite.track);
    std::optional<int64_t> id = reader.Integer("sprite ID", 1, kInt32Max);
    if (!track || !id) return false;
    sprite.id = static_cast<int32_t>(*id);
    ParseOptions(reader, "sprite", [&](std::string_view key) {
      if (key == "name") {
        sprite.name = reader.String("sprite name").value_or("");
      } else if (key == "image") {
        sprite.image = static_cast<int16_t>(reader.Integer("image index", 1, INT16_MAX).value_or(1));
      } else if (key == "at" || key == "matrix") {
        // As for a track, at= and matrix= fill one field and exclude each other.
        if (sprite.matrix) reader.Fail("at= and matrix= cannot both be given");
        sprite.matrix = key == "at" ? reader.Translation("at") : reader.Matrix("matrix");
      } else if (key == "visible") {
        sprite.visible = Truth(reader, "visible");
      } else if (key == "layer") {
        sprite.layer = static_cast<int16_t>(reader.Integer("layer", INT16_MIN, INT16_MAX).value_or(0));
      } else if (key == "mode") {
        sprite.mode = reader.Int32("graphics mode");
      } else if (key == "color") {
        sprite.color = reader.Color("color");
      } else if (key == "refuse") {
        sprite.refusals = ReadRefusals(reader, {{"mode", refusal::kGraphicsMode}});
      } else {
        return false;
      }
      return true;
    });
    if (reader.Failed()) return false;
    // Registered last, so a sprite with a bad option is not declared, and an on line for it is
    // then refused too.
    if (std::optional<std::string> error = movies_.AddSprite(*track, sprite.track, sprite.id)) {
      reader.Fail(std::move(*error));
      return false;
    }
    what = std::move(sprite);
    return true;
  }

  bool ParseImage(LineReader& reader, What& what) {
    ImageStatement image;
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kSprite, &image.track);
    // Image indices start at 1 and must fit 16 signed bits, the same range a sprite line accepts
    // for image=.
    std::optional<int64_t> index = reader.Integer("image index", 1, INT16_MAX);
    if (!track || !index) return false;
    image.index = static_cast<int32_t>(*index);
    ParseOptions(reader, "image", [&](std::string_view key) {
      if (key == "width") {
        image.width = static_cast<int16_t>(reader.Integer("width", 0, INT16_MAX).value_or(0));
      } else if (key == "height") {
        image.height = static_cast<int16_t>(reader.Integer("height", 0, INT16_MAX).value_or(0));
      } else if (key == "name") {
        image.name = reader.String("image name").value_or("");
      } else if (key == "registration") {
        image.registration = reader.FixedPair("registration").value_or(host::FixedPoint{});
      } else {
        return false;
      }
      return true;
    });
    if (reader.Failed()) return false;
    if (std::optional<std::string> error = movies_.AddImage(*track, image.track, image.index)) {
      reader.Fail(std::move(*error));
      return false;
    }
    what = std::move(image);
    return true;
  }

  bool ParseVar(LineReader& reader, What& what) {
    host::TrackID track = 0;
    // The ID is kept in `track` and only the success of the lookup matters here, so the record
    // itself is not needed.
    bool declared = DescribedTrack(reader, TrackKind::kSprite, &track) != nullptr;
    std::optional<int32_t> variable = reader.Int32("variable ID");
    Equals(reader);
    std::optional<Literal> value = reader.ReadLiteral("value");
    if (!declared || !variable || !value) return false;
    what = VarStatement{track, *variable, ToVariableValue(std::move(*value))};
    return true;
  }

  bool ParseHost(LineReader& reader, What& what) {
    if (sawHost_) {
      reader.Fail("the host is described twice");
      return false;
    }
    // Set before the options are read, so after a malformed host line a second one is still
    // refused as a repeat.
    sawHost_ = true;
    HostStatement host;
    ParseOptions(reader, "host", [&](std::string_view key) {
      if (key == "cpu-mhz") {
        host.processorSpeedMHz = reader.Integer("processor speed", 0, kInt32Max).value_or(0);
      } else if (key == "free-bytes") {
        // `none`: the fact is fixed, as a query that fails.
        if (reader.Keyword("none")) {
          // The outer optional is filled while the inner one stays empty, which sets this case
          // apart from a host line that does not mention free-bytes.
          host.freeDiskBytes = std::optional<uint64_t>();
        } else {
          std::optional<int64_t> bytes = reader.Integer("free bytes", 0, kInt64Max);
          host.freeDiskBytes = std::optional<uint64_t>(bytes.value_or(0));
        }
      } else if (key == "name") {
        if (reader.Keyword("none")) {
          host.hostProcessName = std::optional<std::string>();
        } else {
          host.hostProcessName = reader.String("host name");
        }
      } else if (key == "language") {
        host.systemScriptLanguage = reader.Int32("language code").value_or(0);
      } else if (key == "now") {
        std::optional<std::string> text = reader.String("now");
        if (text) {
          // Empty when the text is no valid time, which is then reported. The field is left alone
          // when the string itself could not be read, since the reader has failed already.
          host.now = LocalSecondsOfText(*text);
          if (!host.now)
            reader.Fail("now must be \"YYYY-MM-DD HH:MM:SS\" from 1904-01-01 00:00:00 to 2040-02-06 06:28:15, got " +
                        QuoteWord(*text));
        }
      } else if (key == "zone") {
        host.zone = reader.String("time zone");
        // Two reasons share one message: a name over the length bound and a name the platform does
        // not know.
        if (host.zone && (host.zone->size() > kMaxZoneOrLocale || !platform::IsKnownTimeZone(*host.zone)))
          reader.Fail("unknown time zone " + QuoteWord(*host.zone));
      } else if (key == "locale") {
        host.locale = reader.String("locale");
        if (host.locale && (host.locale->empty() || host.locale->size() > kMaxZoneOrLocale))
          reader.Fail("a locale is a name such as \"de_DE\", got " + QuoteWord(*host.locale));
      } else if (key == "screen") {
        if (reader.Keyword("none")) {
          host.screen = std::optional<platform::Rect>();
        } else {
          host.screen = std::optional<platform::Rect>(reader.Rectangle("screen"));
        }
      } else if (key == "refuse") {
        host.refusals = ReadRefusals(reader, {{"offscreens", refusal::kOffscreens},
                                              {"track-drawing", refusal::kTrackDrawing}});
      } else {
        return false;
      }
      return true;
    });
    // Returned without looking at the reader, because ParseLine rejects a line whose reader has
    // failed whatever its parse function returns.
    what = std::move(host);
    return true;
  }

  bool ParseSample(LineReader& reader, What& what) {
    PendingSample pending;
    // The movie is recorded along with the track, since describing_ may have moved on by the time
    // a waiting sample is placed.
    pending.movie = describing_;
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kText, &pending.track);
    // The options come first and stop at the quoted text, which is read after them and is
    // required.
    ParseOptions(reader, "sample", [&](std::string_view key) {
      if (key == "at") {
        pending.at = static_cast<int32_t>(reader.Integer("sample time", 0, kInt32Max).value_or(0));
      } else if (key == "duration") {
        pending.duration = static_cast<int32_t>(reader.Integer("sample duration", 1, kInt32Max).value_or(1));
      } else {
        return false;
      }
      return true;
    });
    std::optional<std::string> text = reader.String("sample text");
    if (!track || !text) return false;
    if (text->size() > kMaxTextSampleBytes) {
      reader.Fail("a text sample holds at most " + std::to_string(kMaxTextSampleBytes) + " bytes");
      return false;
    }
    // Adds one to the track's sample count, sharing the bound that samples= is held to on other
    // tracks.
    if (std::optional<std::string> error = movies_.AddSamples(*track, 1)) {
      reader.Fail(std::move(*error));
      return false;
    }
    // Hands the sample to ParseLine, which adds the line number and places it. The two zeros below
    // are its times, filled by PlaceSample or, for a waiting sample, by the caller after Finish.
    pendingSample_ = pending;
    what = SampleStatement{pending.track, 0, 0, std::move(*text)};
    return true;
  }

  // A name or comment of a VR world, no longer than its instance keeps.
  std::string VRText(LineReader& reader, std::string_view what) {
    // The length is in bytes and is checked here, so that a text too long is reported at its line.
    std::string text = reader.String(what).value_or("");
    if (text.size() > PlayerVRInstance::kMaxTextLength)
      reader.Fail("a " + std::string(what) + " holds at most " + std::to_string(PlayerVRInstance::kMaxTextLength) +
                  " bytes");
    return text;
  }

  bool ParseNode(LineReader& reader, What& what) {
    NodeStatement node;
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kVR, &node.track);
    std::optional<int64_t> id = reader.Integer("node ID", 1, kLargestVRNode);
    if (!track || !id) return false;
    node.id = static_cast<int32_t>(*id);
    ParseOptions(
        reader, "node",
        [&](std::string_view key) {
          if (key == "name") {
            node.name = VRText(reader, "node name");
          } else if (key == "comment") {
            node.comment = VRText(reader, "node comment");
          } else if (key == "current") {
            node.current = true;
          } else {
            return false;
          }
          return true;
        },
        {"current"});
    if (reader.Failed()) return false;
    // The checks for a repeated node, a full track and a second current node all come before the
    // record changes, so a refused line leaves the track as it was.
    if (track->nodes.count(node.id)) {
      reader.Fail("node " + std::to_string(node.id) + " of track " + std::to_string(node.track) + " is declared twice");
      return false;
    }
    if (track->nodes.size() == PlayerVRInstance::kMaxNodes) {
      reader.Fail("a vr track holds at most " + std::to_string(PlayerVRInstance::kMaxNodes) + " nodes");
      return false;
    }
    if (node.current && track->hasCurrentNode) {
      reader.Fail("track " + std::to_string(node.track) + " has a current node already");
      return false;
    }
    track->hasCurrentNode = track->hasCurrentNode || node.current;
    // Looking the node up creates its entry with an empty set of hot spots; hotspot lines find the
    // node by it.
    track->nodes[node.id];
    what = std::move(node);
    return true;
  }

  bool ParseHotSpot(LineReader& reader, What& what) {
    HotSpotStatement hotSpot;
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kVR, &hotSpot.track);
    std::optional<int64_t> node = reader.Integer("node ID", 1, kLargestVRNode);
    std::optional<int64_t> id = reader.Integer("hot spot ID", 1, kLargestVRNode);
    if (!track || !node || !id) return false;
    hotSpot.node = static_cast<int32_t>(*node);
    hotSpot.id = static_cast<int32_t>(*id);
    ParseOptions(reader, "hotspot", [&](std::string_view key) {
      if (key == "name") {
        hotSpot.name = VRText(reader, "hot spot name");
      } else if (key == "comment") {
        hotSpot.comment = VRText(reader, "hot spot comment");
      } else if (key == "type") {
        hotSpot.type = reader.QuotedCode("hot spot type").value_or(0);
      } else if (key == "visible") {
        hotSpot.visible = Truth(reader, "visible").value_or(true);
      } else if (key == "enabled") {
        hotSpot.enabled = Truth(reader, "enabled").value_or(true);
      } else if (key == "region") {
        hotSpot.region = reader.Rectangle("region");
      } else {
        return false;
      }
      return true;
    });
    if (reader.Failed()) return false;
    auto found = track->nodes.find(hotSpot.node);
    if (found == track->nodes.end()) {
      reader.Fail("track " + std::to_string(hotSpot.track) + " has no node " + std::to_string(hotSpot.node));
      return false;
    }
    // The insertion doubles as the test for repeats. It comes before the test of the bound, so a
    // repeated hot spot on a full track is reported as a repeat.
    if (!found->second.insert(hotSpot.id).second) {
      reader.Fail("hot spot " + std::to_string(hotSpot.id) + " of node " + std::to_string(hotSpot.node) +
                  " is declared twice");
      return false;
    }
    // The bound covers the hot spots of all nodes of the track together. The ID inserted just
    // above is taken out again, so that the set and the count agree.
    if (track->hotSpots == PlayerVRInstance::kMaxHotSpots) {
      found->second.erase(hotSpot.id);
      reader.Fail("a vr track holds at most " + std::to_string(PlayerVRInstance::kMaxHotSpots) + " hot spots");
      return false;
    }
    ++track->hotSpots;
    what = std::move(hotSpot);
    return true;
  }

  // Opens a block instead of writing a statement, which is why the second parameter has no name.
  // ParseLine sees the open block and returns nothing until its end line.
  bool ParseOn(LineReader& reader, What&) {
    OnStatement on;
    DeclaredMovies::Track* track = DescribedTrack(reader, TrackKind::kSprite, &on.track);
    std::optional<int64_t> sprite = reader.Integer("sprite ID", 1, kInt32Max);
    std::optional<int32_t> event = reader.CodeOrInt32("event type");
    if (!track || !sprite || !event) return false;
    on.sprite = static_cast<int32_t>(*sprite);
    on.eventType = *event;
    // The sprite must already be declared in the same track, so an on line has to follow its
    // sprite line.
    if (!track->sprites.count(on.sprite)) {
      reader.Fail("track " + std::to_string(on.track) + " has no sprite " + std::to_string(on.sprite));
      return false;
    }
    // Called here as well as in ParseLine, so that a line with something left over does not claim
    // the sprite's event. Otherwise a corrected block for the same event further down would be
    // refused as a repeat.
    reader.End();
    if (reader.Failed()) return false;
    // One block is allowed for each pair of sprite and event type in a track; the failed insertion
    // is what reveals a second one.
    if (!track->eventBlocks.emplace(on.sprite, on.eventType).second) {
      reader.Fail("sprite " + std::to_string(on.sprite) + " of track " + std::to_string(on.track) +
                  " has actions for " + FormatEventType(on.eventType) + " already");
      return false;
    }
    // Each block counts toward the bound of all blocks, its lines or not.
    heldBlockBytes_ += kBlockRecordBytes;
    if (heldBlockBytes_ > kMaxHeldBlockBytes) {
      reader.Fail("the on blocks of a script hold at most " + std::to_string(kMaxHeldBlockBytes) + " bytes of lines");
      return false;
    }
    // Line number 0 is replaced by ParseLine as soon as this returns. Bytes start at 0 because the
    // charge for the block itself went only to the script's total.
    block_ = OpenBlock{0, std::move(on), std::make_shared<std::vector<Statement>>(), 0, false, false};
    return true;
  }

  bool ParseEnd(LineReader& reader, What&) {
    // A proper end line is taken by ParseBlockLine, so only an end with no block open gets here.
    reader.Fail("end without on");
    return false;
  }

  bool ParsePrefs(LineReader& reader, What& what) {
    if (sawPrefs_) {
      reader.Fail("the preferences folder is given twice");
      return false;
    }
    // Set before the folder is read, so a malformed prefs line still counts as the one allowed.
    sawPrefs_ = true;
    std::optional<std::string> folder = reader.String("preferences folder");
    if (!folder) return false;
    // A NUL byte would cut the name short wherever it is passed on as a C string, so the folder
    // used would differ from the one written.
    if (folder->empty() || folder->find('\0') != std::string::npos) {
      reader.Fail("the preferences folder needs a name without NUL bytes");
      return false;
    }
    what = PrefsStatement{std::move(*folder)};
    return true;
  }

  // ---- actions and control ----

  // The statement's argument list is reused from the action before, so that a run of
  // actions does not allocate one per line.
  bool ParseAction(uint32_t code, LineReader& reader, What& what) {
    // When the statement already holds an action, its argument vector is cleared but keeps its
    // memory. The code has to be set and the arguments cleared on each call, or those of the
    // action before would remain.
    auto* action = std::get_if<ActionStatement>(&what);
    if (!action) action = &what.emplace<ActionStatement>();
    action->code = code;
    action->arguments.clear();
    while (!reader.Failed() && !reader.AtEnd()) {
      std::optional<Literal> value = reader.ReadLiteral("argument");
      if (!value) return false;
      // The argument is added without a target first, and the @ suffix then fills it in. In the
      // list 5@2 "x" the number goes with track 2 and the text has no target.
      Argument& argument = action->arguments.emplace_back(Argument{std::move(*value), std::nullopt});
      if (reader.Symbol('@')) {
        argument.target = reader.Int32("track ID after @");
        if (!argument.target) return false;
      }
    }
    return true;
  }

  bool ParseFrom(LineReader& reader, What& what) {
    // No kind is asked for, so actions may come from any declared track.
    std::optional<TrackPath> track = NamedTrack(reader, std::nullopt);
    if (!track) return false;
    what = FromStatement{std::move(*track)};
    return true;
  }

  bool ParseInstance(LineReader& reader, What& what) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return false;
    what = InstanceStatement{static_cast<int32_t>(*number)};
    return true;
  }

  bool ParseClose(LineReader& reader, What& what) {
    std::optional<int64_t> number = reader.Integer("instance number", 1, kInt32Max);
    if (!number) return false;
    what = CloseStatement{static_cast<int32_t>(*number)};
    return true;
  }

  bool ParseTick(LineReader& reader, What& what) {
    // Zero ticks are accepted, while instance and close numbers start at 1.
    std::optional<int64_t> ticks = reader.Integer("tick count", 0, kScriptIntegerMax);
    if (!ticks) return false;
    what = TickStatement{static_cast<uint32_t>(*ticks)};
    return true;
  }

  bool ParseTime(LineReader& reader, What& what) {
    std::optional<int64_t> time = reader.Integer("time", 0, kInt32Max);
    if (!time) return false;
    what = TimeStatement{static_cast<int32_t>(*time)};
    return true;
  }

  bool ParseClipboard(LineReader& reader, What& what) {
    std::optional<std::optional<std::string>> text = TextOrNone(reader, "clipboard text or none");
    if (!text) return false;
    what = ClipboardStatement{std::move(*text)};
    return true;
  }

  bool ParseRemove(LineReader& reader, What& what) {
    if (reader.Keyword("track")) {
      // Only the form of the path is checked. Whether the track exists is a question for the run,
      // since an earlier remove line may already have taken it away.
      std::optional<TrackPath> track = reader.Path("track ID");
      if (!track) return false;
      what = RemoveTrackStatement{std::move(*track)};
      return true;
    }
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

  bool ParseCookieFile(LineReader& reader, What& what) {
    std::optional<std::optional<std::string>> text = TextOrNone(reader, "cookie file text or none");
    if (!text) return false;
    what = CookieFileStatement{std::move(*text)};
    return true;
  }

  bool ParseCookieLock(LineReader& reader, What& what) {
    if (reader.Keyword("hold")) {
      // True stands for hold and false for release.
      what = CookieLockStatement{true};
      return true;
    }
    if (reader.Keyword("release")) {
      what = CookieLockStatement{false};
      return true;
    }
    reader.Fail("cookie-lock what? (hold or release)");
    return false;
  }

  bool ParsePaint(LineReader& reader, What& what) {
    if (!reader.Keyword("vr")) {
      reader.Fail("paint what? (vr)");
      return false;
    }
    PaintVRStatement paint;
    std::optional<TrackPath> track = reader.Path("track ID");
    if (!track) return false;
    paint.track = std::move(*track);
    // Each turn takes one flag word or returns, so the loop ends with the line. The flags may come
    // in either order, and with neither both keep the defaults of the statement.
    while (!reader.AtEnd()) {
      bool* flag = reader.Keyword("visible") ? &paint.visible : reader.Keyword("refreshed") ? &paint.refreshed : nullptr;
      if (!flag) {
        reader.Fail("paint vr takes visible and refreshed, got " + QuoteWord(reader.Word()));
        return false;
      }
      // The flag still points at the field, so a value of true already there means the word came
      // before.
      if (*flag) {
        reader.Fail("a paint flag is given twice");
        return false;
      }
      *flag = true;
    }
    what = std::move(paint);
    return true;
  }

  bool ParseDraw(LineReader& reader, What& what) {
    if (!reader.Keyword("track")) {
      reader.Fail("draw what? (track)");
      return false;
    }
    std::optional<TrackPath> track = reader.Path("track ID");
    if (!track) return false;
    what = DrawTrackStatement{std::move(*track)};
    return true;
  }

  // ---- what the movie shows ----

  // movie [PATH] KEY, track PATH KEY, sprite PATH ID KEY, image PATH INDEX KEY, vr PATH KEY.
  // Which movie, track or sprite the path names is known only as the run goes (tracks
  // come and go), so only the form and the key are checked here. Each ends the
  // description: the model is complete before anyone looks at it.
  std::optional<PropertyRef> Property(LineReader& reader, PropertyOwner owner, std::string_view statement) {
    PropertyRef property;
    property.owner = owner;
    // The path may be left out only for a movie, and the item number follows the path only for
    // sprites and images. Thus "sprite 2 5 KEY" reads path 2, sprite ID 5 and the key.
    if (owner != PropertyOwner::kMovie || reader.AtPath()) {
      property.path = reader.Path("track ID", owner == PropertyOwner::kMovie);
      if (!property.path) return std::nullopt;
    }
    if (owner == PropertyOwner::kSprite || owner == PropertyOwner::kImage) {
      std::optional<int64_t> item =
          owner == PropertyOwner::kSprite ? reader.Integer("sprite ID", 1, kInt32Max) : reader.Integer("image index", 1, INT16_MAX);
      if (!item) return std::nullopt;
      property.item = static_cast<int32_t>(*item);
    }
    if (reader.Failed()) return std::nullopt;
    if (reader.AtEnd()) {
      reader.Fail("missing key (" + std::string(PropertyKeyList(owner)) + ")");
      return std::nullopt;
    }
    std::string_view key = reader.Word();
    // The keys of a VR track are defined by its instance, those of the other owners by the
    // property table.
    bool known = owner == PropertyOwner::kVR ? PlayerVRInstance::IsShowKey(key) : IsPropertyKey(owner, key);
    if (!known) {
      reader.Fail("unknown key " + QuoteWord(key) + " for " + std::string(statement) + " " +
                  std::string(PropertyOwnerWord(owner)) + " (" + std::string(PropertyKeyList(owner)) + ")");
      return std::nullopt;
    }
    property.key = key;
    // Called last, so a line with a bad path or an unknown key does not close the description.
    EndDescription();
    return property;
  }

  std::optional<PropertyOwner> OwnerWord(LineReader& reader) {
    // Tries the owner words in turn and consumes the one that matches. The words come from the
    // same function that prints them, so reading and FormatProperty agree.
    for (PropertyOwner owner : {PropertyOwner::kMovie, PropertyOwner::kTrack, PropertyOwner::kSprite,
                                PropertyOwner::kImage, PropertyOwner::kVR}) {
      if (reader.Keyword(PropertyOwnerWord(owner))) return owner;
    }
    return std::nullopt;
  }

  // The words var, text, clipboard, cookie-file and cookie-aside leave the description open. The
  // words samples, edits and calls and the property forms close it, because they look at the
  // finished movies.
  bool ParseShow(LineReader& reader, What& what) {
    if (reader.Keyword("var")) {
      // Variables and text are shown from tracks checked against the description, of the right
      // kind, while samples, edits and calls take a path of the right form without that check.
      std::optional<TrackPath> track = NamedTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      if (!track || !variable) return false;
      what = ShowVarStatement{std::move(*track), *variable};
      return true;
    }
    if (reader.Keyword("text")) {
      std::optional<TrackPath> track = NamedTrack(reader, TrackKind::kText);
      if (!track) return false;
      what = ShowTextStatement{std::move(*track)};
      return true;
    }
    if (reader.Keyword("clipboard")) {
      what = ShowClipboardStatement{};
      return true;
    }
    if (reader.Keyword("cookie-file")) {
      what = ShowCookieFileStatement{};
      return true;
    }
    if (reader.Keyword("cookie-aside")) {
      what = ShowCookieAsideStatement{};
      return true;
    }
    if (reader.Keyword("samples")) {
      std::optional<TrackPath> track = reader.Path("track ID");
      if (!track) return false;
      EndDescription();
      what = ShowSamplesStatement{std::move(*track)};
      return true;
    }
    if (reader.Keyword("edits")) {
      std::optional<TrackPath> track = reader.Path("track ID");
      if (!track) return false;
      EndDescription();
      what = ShowEditsStatement{std::move(*track)};
      return true;
    }
    if (reader.Keyword("calls")) {
      std::optional<TrackPath> track = reader.Path("track ID");
      if (!track) return false;
      EndDescription();
      what = ShowCallsStatement{std::move(*track)};
      return true;
    }
    if (std::optional<PropertyOwner> owner = OwnerWord(reader)) {
      std::optional<PropertyRef> property = Property(reader, *owner, "show");
      if (!property) return false;
      what = ShowPropertyStatement{std::move(*property)};
      return true;
    }
    reader.Fail(
        "show what? (var, text, clipboard, movie, track, sprite, image, vr, samples, edits, calls, cookie-file or "
        "cookie-aside)");
    return false;
  }

  // Follows the forms of show, with "=" and the expected value after them. The parts are read in
  // order and tested together at the end of each form.
  bool ParseExpect(LineReader& reader, What& what) {
    if (reader.Keyword("var")) {
      std::optional<TrackPath> track = NamedTrack(reader, TrackKind::kSprite);
      std::optional<int32_t> variable = reader.Int32("variable ID");
      Equals(reader);
      // The word unset is stored as an empty value: the variable is expected to have none, which
      // is different from an expected 0 or an empty text.
      if (reader.Keyword("unset")) {
        if (!track || !variable) return false;
        what = ExpectVarStatement{std::move(*track), *variable, std::nullopt};
        return true;
      }
      std::optional<Literal> value = reader.ReadLiteral("expected value");
      if (!track || !variable || !value) return false;
      // The conversion is the one var lines use, so "= 1" in both places gives the same float.
      what = ExpectVarStatement{std::move(*track), *variable, ToVariableValue(std::move(*value))};
      return true;
    }
    if (reader.Keyword("text")) {
      std::optional<TrackPath> track = NamedTrack(reader, TrackKind::kText);
      Equals(reader);
      std::optional<std::string> text = reader.String("expected text");
      if (!track || !text) return false;
      what = ExpectTextStatement{std::move(*track), std::move(*text)};
      return true;
    }
    if (reader.Keyword("clipboard")) {
      Equals(reader);
      std::optional<std::optional<std::string>> text = TextOrNone(reader, "expected clipboard text or none");
      if (!text) return false;
      what = ExpectClipboardStatement{std::move(*text)};
      return true;
    }
    if (reader.Keyword("cookie-file")) {
      Equals(reader);
      std::optional<std::optional<std::string>> text = TextOrNone(reader, "expected cookie file text or none");
      if (!text) return false;
      what = ExpectCookieFileStatement{std::move(*text)};
      return true;
    }
    if (std::optional<PropertyOwner> owner = OwnerWord(reader)) {
      std::optional<PropertyRef> property = Property(reader, *owner, "expect");
      Equals(reader);
      if (!property) return false;
      // A VR state is text of its instance's making, compared as text when it is no list.
      if (*owner == PropertyOwner::kVR) {
        // The rest of the line is taken as it stands, because a VR state need not be a list of
        // values. Both forms go into the statement, with an empty list when the text cannot be
        // read as one.
        std::string text(reader.Rest());
        if (text.empty()) {
          reader.Fail("missing expected value");
          return false;
        }
        ValueItems items = ReadValueItems(text).value_or(ValueItems{});
        what = ExpectPropertyStatement{std::move(*property), std::move(items), std::move(text)};
        return true;
      }
      std::optional<ValueItems> value = reader.Value("expected value");
      if (!value) return false;
      // The third field, the raw text, stays empty for owners other than VR.
      what = ExpectPropertyStatement{std::move(*property), std::move(*value), {}};
      return true;
    }
    reader.Fail("expect what? (var, text, clipboard, movie, track, sprite, image, vr or cookie-file)");
    return false;
  }
};

std::span<const ScriptParser::Reader::Rule> ScriptParser::Reader::Rules() {
  // The words are distinct, so the order of the rows does not affect the result. The end row may
  // stand anywhere so that a stray end gets its own message, and clipboard, show and expect
  // neither require an open description nor close it by their place.
  static constexpr Rule kRules[] = {
      {"movie", Place::kDescription, &Reader::ParseMovie},
      {"track", Place::kDescription, &Reader::ParseTrack},
      {"sprite", Place::kDescription, &Reader::ParseSprite},
      {"image", Place::kDescription, &Reader::ParseImage},
      {"var", Place::kDescription, &Reader::ParseVar},
      {"host", Place::kDescription, &Reader::ParseHost},
      {"sample", Place::kDescription, &Reader::ParseSample},
      {"node", Place::kDescription, &Reader::ParseNode},
      {"hotspot", Place::kDescription, &Reader::ParseHotSpot},
      {"on", Place::kDescription, &Reader::ParseOn},
      {"end", Place::kAnywhere, &Reader::ParseEnd},
      {"prefs", Place::kDescription, &Reader::ParsePrefs},
      {"from", Place::kControl, &Reader::ParseFrom},
      {"instance", Place::kControl, &Reader::ParseInstance},
      {"close", Place::kControl, &Reader::ParseClose},
      {"tick", Place::kControl, &Reader::ParseTick},
      {"time", Place::kControl, &Reader::ParseTime},
      {"remove", Place::kControl, &Reader::ParseRemove},
      {"cookie-file", Place::kControl, &Reader::ParseCookieFile},
      {"cookie-lock", Place::kControl, &Reader::ParseCookieLock},
      {"paint", Place::kControl, &Reader::ParsePaint},
      {"draw", Place::kControl, &Reader::ParseDraw},
      {"clipboard", Place::kAnywhere, &Reader::ParseClipboard},
      {"show", Place::kAnywhere, &Reader::ParseShow},
      {"expect", Place::kAnywhere, &Reader::ParseExpect},
  };
  return kRules;
}

ScriptParser::ScriptParser(std::optional<int32_t> movieTimeScale)
    : reader_(std::make_unique<Reader>(movieTimeScale)) {}

// Defined here and not in the header, because destroying the unique_ptr needs the complete Reader,
// which only this file has.
ScriptParser::~ScriptParser() = default;

bool ScriptParser::ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
  return reader_->ParseLine(lineNumber, line, statement);
}

std::vector<SampleTimes> ScriptParser::Finish() { return reader_->Finish(); }

const ScriptErrors& ScriptParser::Errors() const { return reader_->Errors(); }

int32_t ScriptParser::MovieTimeScale() const { return reader_->MovieTimeScale(); }

bool ScriptParser::SampleWaits() const { return reader_->SampleWaits(); }

// ---- where the lines come from ----

bool ScriptText::ReadLines(const LineVisitor& visit) {
  // Text in memory cannot fail to be read, so the result is true even when the visitor stops
  // early.
  ForEachLine(text_, visit);
  return true;
}

namespace {

// Bytes that grow without copying what they hold where the allocator can help (a large
// block is moved by remapping its pages), and without touching what is not yet used.
class LineBuffer {
 public:
  // When the allocation fails the size becomes 0, which is how the caller learns of it, as a
  // constructor has no result.
  explicit LineBuffer(size_t size) : bytes_(static_cast<char*>(std::malloc(size))), size_(bytes_ ? size : 0) {}
  ~LineBuffer() { std::free(bytes_); }
  // The buffer owns its block and frees it, so a copy would free the same block twice.
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  char* Data() { return bytes_; }
  size_t Size() const { return size_; }
  // When realloc fails the old block is still valid and still owned, so pointer and size stay as
  // they were. After success, pointers taken from Data() before the call must not be used.
  bool Grow(size_t size) {
    void* grown = std::realloc(bytes_, size);
    if (!grown) return false;
    bytes_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }

 private:
  char* bytes_;
  size_t size_;
};

}  // namespace

bool ScriptFile::ReadLines(const LineVisitor& visit) {
  // Going back to the start lets the same file be read more than once, but it also means that a
  // stream that cannot seek is refused.
  if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
  LineBuffer buffer(pieceSize_);
  if (buffer.Size() == 0) {
    errno = ENOMEM;
    return false;
  }
  // The bytes of the file not read yet, as far as its size tells.
  uint64_t unread = 0;
  struct stat status {};
  // The size is only a hint for growing the buffer. When it cannot be had, unread stays 0 and the
  // lines are still read in full, only with smaller steps of growth.
  if (fstat(fileno(file_), &status) == 0 && status.st_size > 0) unread = static_cast<uint64_t>(status.st_size);
  int64_t number = 0;
  size_t held = 0;  // bytes of lines not yet visited, at the start of the buffer
  for (;;) {
    if (held == buffer.Size()) {
      // A line fills the buffer: half as much room again, but no more than the rest of
      // the file and a piece, so that a line as long as the file is held about once.
      size_t most = std::numeric_limits<size_t>::max();
      // Guards the sum below, since one and a half times a size beyond half the range could
      // overflow.
      if (buffer.Size() > most / 2) {
        errno = ENOMEM;
        return false;
      }
      size_t grown = buffer.Size() + buffer.Size() / 2 + 1;
      // With a buffer of 1000 full bytes, pieces of 64 and 100 bytes unread, growth to 1501 is cut
      // to 1164. The test is written as a subtraction so that the sum inside min cannot overflow.
      // The result exceeds what is held by at least a piece, so the next read has room.
      if (unread < most - held - pieceSize_) grown = std::min<size_t>(grown, held + unread + pieceSize_);
      if (!buffer.Grow(grown)) {
        errno = ENOMEM;
        return false;
      }
    }
    size_t read = std::fread(buffer.Data() + held, 1, buffer.Size() - held, file_);
    // A read that brought some bytes before an error is used first; the error then shows at the
    // next read, which brings none.
    if (read == 0 && std::ferror(file_)) return false;
    // Stops at 0 instead of wrapping round, in case the file has grown since its size was taken.
    unread -= std::min<uint64_t>(unread, read);
    // Only a read without any bytes counts as the end, so a short read simply leads to another
    // one. There is room for at least one byte at this point, so 0 cannot mean a full buffer.
    bool atEnd = read == 0;
    size_t filled = held + read;
    size_t start = 0;
    // Only the bytes just read can hold the line end of the line held so far.
    size_t searchFrom = held;
    while (const void* found = std::memchr(buffer.Data() + searchFrom, '\n', filled - searchFrom)) {
      size_t end = static_cast<size_t>(static_cast<const char*>(found) - buffer.Data());
      std::string_view line(buffer.Data() + start, end - start);
      // Removes the carriage return of a CR LF line end. Just one is taken, so further ones remain
      // part of the line.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // A visitor that returns false ends the reading early. That is no read error, so the result
      // is still true.
      if (!visit(++number, line)) return true;
      start = searchFrom = end + 1;
    }
    held = filled - start;
    if (atEnd) {
      // A file that ends with a line end has nothing left here, so no empty last line is made up
      // for it.
      if (held == 0) return true;
      std::string_view line(buffer.Data() + start, held);
      if (line.back() == '\r') line.remove_suffix(1);
      // The last line has no line end of its own. The visitor's answer no longer matters, as
      // nothing follows.
      visit(++number, line);
      return true;
    }
    // The unfinished line moves to the front, where the next read continues it. The two ranges may
    // overlap, which memmove allows and memcpy does not.
    if (start > 0) std::memmove(buffer.Data(), buffer.Data() + start, held);
  }
}

// ---- whole scripts ----

ScriptCheck CheckScript(ScriptSource& source) {
  // Only errors, the line count and the time scale are kept. One statement is overwritten line
  // after line, so memory does not grow with the number of statements, apart from waiting samples,
  // blocks and declarations.
  ScriptCheck check;
  ScriptParser parser;
  Statement statement;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    parser.ParseLine(number, line, statement);
    check.lineCount = number;
    return true;
  });
  // A failure must not look like success, so EIO is used when errno holds nothing.
  if (!read) check.readError = errno != 0 ? errno : EIO;
  // Has to come before the errors are copied, because it adds those of an unclosed block and of
  // the waiting samples. The times it returns are not needed for a check.
  parser.Finish();
  check.errors = parser.Errors();
  // A second parser given this scale can place each sample as its line is read, without waiting
  // for the end.
  check.movieTimeScale = parser.MovieTimeScale();
  return check;
}

Script ParseScript(std::string_view text, std::string_view fileName) {
  Script script{std::string(fileName), {}, {}, 0};
  ScriptParser parser;
  std::vector<size_t> samples;  // the statements that are samples waiting for their times, in order
  Statement statement;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    if (parser.ParseLine(number, line, statement)) {
      // Taken before the statement is added, so the size is the index the sample is about to have.
      if (parser.SampleWaits()) samples.push_back(script.statements.size());
      script.statements.push_back(std::move(statement));
    }
    return true;
  });
  std::vector<SampleTimes> times = parser.Finish();
  // Entry k of the times belongs to entry k of the waiting samples. A sample reported as wrong
  // gets its times here too, since its statement was already in the list.
  for (size_t k = 0; k < samples.size() && k < times.size(); ++k) {
    auto& sample = std::get<SampleStatement>(script.statements[samples[k]].what);
    sample.at = times[k].at;
    sample.duration = times[k].duration;
  }
  // Read after Finish, so the errors found at the end are included. Those beyond the bound appear
  // only as a number.
  script.errors = parser.Errors().Reported();
  script.unreportedErrors = parser.Errors().Unreported();
  return script;
}

std::string FormatScriptError(std::string_view fileName, const ScriptError& error) {
  return std::string(fileName) + ":" + std::to_string(error.line) + ": " + error.message;
}

std::string FormatScriptError(const Script& script, const ScriptError& error) {
  return FormatScriptError(script.fileName, error);
}

}  // namespace pelo::player
