#include "player/script/script.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>
#include <utility>

#include "player/script/command_code.h"
#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"
#include "player/script/statement_table.h"

namespace pelo::player {

namespace {

using namespace script_limits;

// Each sample starts where the track's previous one ends and lasts one second, unless
// it says otherwise.
class SampleLayout {
 public:
  struct Placed {
    SampleTimes times;                 // cut at the end of time when it ends too late
    std::optional<std::string> error;  // it overlaps the previous sample or ends too late
  };

  Placed Place(const PendingSample& sample, int32_t timeScale) {
    int64_t& trackEnd = trackEnds_[(uint64_t{sample.movie} << 32) | static_cast<uint32_t>(sample.track)];
    int64_t at = sample.at.value_or(trackEnd);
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

// The times of a statement that the sample layout places: a text sample or a levels line.
void SetPlacedTimes(StatementWhat& what, SampleTimes times) {
  if (auto* sample = std::get_if<SampleStatement>(&what)) {
    sample->at = times.at;
    sample->duration = times.duration;
  } else if (auto* levels = std::get_if<LevelsStatement>(&what)) {
    levels->at = times.at;
    levels->duration = times.duration;
  }
}

// An action: a command code and its arguments. The statement's argument list is reused
// from the action before, so that a run of actions does not allocate one per line.
bool ParseAction(uint32_t code, LineReader& reader, StatementWhat& what) {
  auto* action = std::get_if<ActionStatement>(&what);
  if (!action) action = &what.emplace<ActionStatement>();
  action->code = code;
  action->arguments.clear();
  while (!reader.Failed() && !reader.AtEnd()) {
    std::optional<Literal> value = reader.ReadLiteral("argument");
    if (!value) return false;
    Argument& argument = action->arguments.emplace_back(Argument{std::move(*value), std::nullopt});
    if (reader.Symbol('@')) {
      argument.target = reader.Int32("track ID after @");
      if (!argument.target) return false;
    }
  }
  return true;
}

}  // namespace

// ---- the errors ----

void ScriptErrors::Add(ScriptError error) {
  ++count_;
  // Errors come in line order, except for samples, which may be resolved at the end.
  auto place = std::upper_bound(reported_.begin(), reported_.end(), error.line,
                                [](int64_t line, const ScriptError& reported) { return line < reported.line; });
  size_t index = static_cast<size_t>(place - reported_.begin());
  if (index == kMaxReported) return;
  if (reported_.size() == kMaxReported) reported_.pop_back();
  reported_.insert(reported_.begin() + static_cast<std::ptrdiff_t>(index), std::move(error));
}

// ---- the parser ----

class ScriptParser::Reader {
 public:
  explicit Reader(std::optional<int32_t> movieTimeScale) : knownTimeScale_(movieTimeScale) {}

  bool ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
    LineReader reader(line);
    if (reader.AtEnd()) return false;
    sampleWaits_ = false;
    if (context_.block) return ParseBlockLine(lineNumber, line, reader, statement);
    context_.pendingSample.reset();
    std::string_view word = reader.Word();
    const StatementRule* rule = FindStatement(word);
    bool parsed = ParseStatement(word, rule, reader, statement.what);
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      // The lines of a block whose on line is wrong are passed over up to its end.
      context_.block.reset();
      if (rule && rule->block == BlockRole::kOpens)
        context_.block = OpenBlock{lineNumber, {}, std::make_shared<std::vector<Statement>>(), 0, true, true};
      return false;
    }
    statement.line = lineNumber;
    if (context_.block) {
      // The statement comes with the block's end.
      context_.block->line = lineNumber;
      return false;
    }
    if (context_.pendingSample) {
      context_.pendingSample->line = lineNumber;
      return PlaceSample(*context_.pendingSample, statement.what);
    }
    return true;
  }

  std::vector<SampleTimes> Finish() {
    if (context_.block) {
      errors_.Add({context_.block->line, "the on block has no end"});
      context_.block.reset();
    }
    std::vector<SampleTimes> times;
    times.reserve(samples_.size());
    for (const PendingSample& sample : samples_) {
      SampleLayout::Placed placed = layout_.Place(sample, context_.timeScale);
      if (placed.error) errors_.Add({sample.line, std::move(*placed.error)});
      times.push_back(placed.times);
    }
    samples_.clear();
    samples_.shrink_to_fit();
    return times;
  }

  const ScriptErrors& Errors() const { return errors_; }
  int32_t MovieTimeScale() const { return context_.timeScale; }
  bool SampleWaits() const { return sampleWaits_; }

 private:
  std::optional<int32_t> knownTimeScale_;
  ScriptErrors errors_;
  ParseContext context_;
  SampleLayout layout_;
  std::vector<PendingSample> samples_;  // waiting for the root's time scale
  bool sampleWaits_ = false;

  // The statement of the rest of the line, after its first word; false, or a failed
  // reader, when the line is malformed.
  bool ParseStatement(std::string_view word, const StatementRule* rule, LineReader& reader, StatementWhat& what) {
    if (rule) {
      if (context_.inBlock && rule->block != BlockRole::kHeld) {
        reader.Fail("an on block holds only actions, show, expect, answer and close lines");
        return false;
      }
      if (rule->place == Place::kDescription && context_.sawAction) {
        reader.Fail(std::string(word) + " must come before the first action");
        return false;
      }
      if (rule->place == Place::kControl) context_.EndDescription();
      context_.keyword = rule->keyword;
      return rule->parse(context_, reader, what);
    }
    if (std::optional<uint32_t> code = ParseCommandCode(word)) {
      context_.EndDescription();
      return ParseAction(*code, reader, what);
    }
    reader.Fail("unknown statement " + QuoteWord(word));
    return false;
  }

  // A line between `on` and `end`: held in the block, which is one statement at its end.
  bool ParseBlockLine(int64_t lineNumber, std::string_view line, LineReader& reader, Statement& statement) {
    OpenBlock& block = *context_.block;
    std::string_view word = reader.Word();
    const StatementRule* rule = FindStatement(word);
    if (rule && rule->block == BlockRole::kCloses) {
      reader.End();
      bool good = !block.failed && !reader.Failed();
      if (reader.Failed()) errors_.Add({lineNumber, reader.Error()});
      if (good) {
        block.statement.body = std::move(block.body);
        statement.line = block.line;
        statement.what = std::move(block.statement);
      }
      context_.block.reset();
      return good;
    }
    if (!HoldBlockLine(lineNumber, line, block)) return false;
    Statement& held = block.body->emplace_back();
    context_.inBlock = true;
    bool parsed = ParseStatement(word, rule, reader, held.what);
    context_.inBlock = false;
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      block.body->pop_back();
      block.failed = true;
      return false;
    }
    held.line = lineNumber;
    return false;
  }

  // Counts the line toward the bounds of blocks; false when the block is past them, or
  // failed before.
  bool HoldBlockLine(int64_t lineNumber, std::string_view line, OpenBlock& block) {
    block.bytes += line.size();
    context_.heldBlockBytes += line.size();
    if (!block.tooLarge) {
      std::optional<std::string> problem;
      if (block.body->size() == kMaxBlockStatements)
        problem = "an on block holds at most " + std::to_string(kMaxBlockStatements) + " statements";
      else if (block.bytes > kMaxBlockBytes)
        problem = "an on block holds at most " + std::to_string(kMaxBlockBytes) + " bytes of lines";
      else if (context_.heldBlockBytes > kMaxHeldBlockBytes)
        problem = "the on blocks of a script hold at most " + std::to_string(kMaxHeldBlockBytes) + " bytes of lines";
      if (problem) {
        errors_.Add({lineNumber, std::move(*problem)});
        block.tooLarge = block.failed = true;
      }
    }
    return !block.failed;
  }

  bool PlaceSample(const PendingSample& pending, StatementWhat& placed) {
    std::optional<int32_t> scale = SampleTimeScale(pending);
    if (!scale) {
      samples_.push_back(pending);
      sampleWaits_ = true;
      return true;
    }
    SampleLayout::Placed times = layout_.Place(pending, *scale);
    if (times.error) {
      errors_.Add({pending.line, std::move(*times.error)});
      return false;
    }
    SetPlacedTimes(placed, times.times);
    return true;
  }

  // The time scale that makes a sample's default second: its track's, its movie's, or
  // the root movie's, which a first reading knows only at the end.
  std::optional<int32_t> SampleTimeScale(const PendingSample& sample) {
    DeclaredMovies::Movie& movie = context_.movies.MovieAt(sample.movie);
    const DeclaredMovies::Track& track = movie.tracks.at(sample.track);
    if (track.timeScale) return track.timeScale;
    if (movie.timeScale) return movie.timeScale;
    return knownTimeScale_;
  }
};

ScriptParser::ScriptParser(std::optional<int32_t> movieTimeScale)
    : reader_(std::make_unique<Reader>(movieTimeScale)) {}

ScriptParser::~ScriptParser() = default;

bool ScriptParser::ParseLine(int64_t lineNumber, std::string_view line, Statement& statement) {
  return reader_->ParseLine(lineNumber, line, statement);
}

std::vector<SampleTimes> ScriptParser::Finish() { return reader_->Finish(); }

const ScriptErrors& ScriptParser::Errors() const { return reader_->Errors(); }

int32_t ScriptParser::MovieTimeScale() const { return reader_->MovieTimeScale(); }

bool ScriptParser::SampleWaits() const { return reader_->SampleWaits(); }

// ---- whole scripts ----

ScriptCheck CheckScript(ScriptSource& source) {
  ScriptCheck check;
  ScriptParser parser;
  Statement statement;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    parser.ParseLine(number, line, statement);
    source.ReleaseLine();
    check.lineCount = number;
    return true;
  });
  if (!read) check.readError = errno != 0 ? errno : EIO;
  parser.Finish();
  check.errors = parser.Errors();
  check.movieTimeScale = parser.MovieTimeScale();
  return check;
}

Script ParseScript(std::string_view text, std::string_view fileName) {
  Script script{std::string(fileName), {}, {}, 0};
  ScriptParser parser;
  std::vector<size_t> samples;  // the statements that are samples or levels waiting for their times, in order
  Statement statement;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    if (parser.ParseLine(number, line, statement)) {
      if (parser.SampleWaits()) samples.push_back(script.statements.size());
      script.statements.push_back(std::move(statement));
    }
    return true;
  });
  std::vector<SampleTimes> times = parser.Finish();
  for (size_t k = 0; k < samples.size() && k < times.size(); ++k) SetPlacedTimes(script.statements[samples[k]].what, times[k]);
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
