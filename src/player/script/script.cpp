#include "player/script/script.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>
#include <utility>

#include "player/script/command_code.h"
#include "player/script/command_list.h"
#include "player/script/command_names.h"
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
bool ParseAction(ParseContext& context, uint32_t code, LineReader& reader, StatementWhat& what) {
  auto* action = std::get_if<ActionStatement>(&what);
  if (!action) action = &what.emplace<ActionStatement>();
  action->code = code;
  action->arguments.clear();
  while (!reader.Failed() && !reader.AtEnd()) {
    Argument& argument = action->arguments.emplace_back();
    if (!ReadArgument(context, reader, argument)) return false;
    if (reader.Symbol('@')) {
      argument.target = reader.Int32("track ID after @");
      if (!argument.target) return false;
    }
  }
  const CommandEntry* command = FindCommand(code);
  if (!command) return true;
  const size_t wanted = std::string_view(command->signature ? command->signature : "").size();
  if (action->arguments.size() < wanted) {
    context.warnings.push_back(QualifiedName(*command) + " (" + FormatCommandCode(code) + ") takes " +
                               std::to_string(wanted) + (wanted == 1 ? " parameter" : " parameters") + " (" +
                               ParameterRoles(*command) + "), got " + std::to_string(action->arguments.size()));
  }
  if (!command->run)
    context.warnings.push_back(FormatCommandCode(code) + " belongs to a class that is not built: it does nothing");
  return true;
}

// The statement keywords, for the nearest word to a mistyped one.
std::vector<std::string_view> Keywords() {
  std::vector<std::string_view> keywords;
  for (const StatementRule& rule : StatementRules()) keywords.push_back(rule.keyword);
  return keywords;
}

std::string DidYouMean(std::string_view word) {
  std::vector<std::string> near = NearestNames(word, Keywords(), 1);
  return near.empty() ? std::string() : " (did you mean " + near.front() + "?)";
}

// What a block's end completes: its first line's statement with the lines it holds.
void CompleteBlock(OpenBlock& block) {
  std::visit(
      [&](auto& statement) {
        using T = std::decay_t<decltype(statement)>;
        if constexpr (std::is_same_v<T, OnStatement> || std::is_same_v<T, RepeatStatement> ||
                      std::is_same_v<T, WhileStatement>) {
          statement.body = std::move(block.body);
        } else if constexpr (std::is_same_v<T, IfStatement>) {
          statement.then = std::move(block.body);
          statement.otherwise = std::move(block.otherwise);
        }
      },
      block.statement);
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

  bool ParseLine(int64_t lineNumber, std::string_view line, Statement& statement, ScriptSource* source) {
    // A byte-order mark before the first line is no part of it.
    if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    LineReader reader(line, source);
    if (reader.AtEnd()) return false;
    sampleWaits_ = false;
    context_.warnings.clear();
    if (!context_.blocks.empty()) return ParseBlockLine(lineNumber, line, reader, statement);
    context_.pendingSample.reset();
    std::string_view word = reader.Word();
    const StatementRule* rule = FindStatement(word);
    bool parsed = ParseStatement(word, rule, reader, statement.what);
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      // The lines of a block whose first line is wrong are passed over up to its end.
      if (rule && Opens(*rule)) {
        context_.blocks.push_back(OpenBlock::PassedOver(lineNumber));
      }
      return false;
    }
    KeepWarnings(lineNumber);
    statement.line = lineNumber;
    if (rule && Opens(*rule)) {
      // The statement comes with the block's end.
      OpenBlocks(lineNumber, statement.what);
      return false;
    }
    if (context_.pendingSample) {
      context_.pendingSample->line = lineNumber;
      return PlaceSample(*context_.pendingSample, statement.what);
    }
    return true;
  }

  std::vector<SampleTimes> Finish() {
    if (!context_.blocks.empty()) {
      const OpenBlock& open = context_.blocks.front();
      errors_.Add({open.line, open.IsOn() ? "the on block has no end" : "the block has no end"});
      context_.blocks.clear();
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
  const ScriptErrors& Warnings() const { return warnings_; }
  int32_t MovieTimeScale() const { return context_.timeScale; }
  bool SampleWaits() const { return sampleWaits_; }
  bool InBlock() const { return !context_.blocks.empty(); }
  void ForgetReports() {
    errors_ = ScriptErrors();
    warnings_ = ScriptErrors();
  }

 private:
  std::optional<int32_t> knownTimeScale_;
  ScriptErrors errors_;
  ScriptErrors warnings_;
  ParseContext context_;
  SampleLayout layout_;
  std::vector<PendingSample> samples_;  // waiting for the root's time scale
  bool sampleWaits_ = false;

  static bool Opens(const StatementRule& rule) {
    return rule.block == BlockRole::kOpens || rule.block == BlockRole::kOpensHeld;
  }

  void KeepWarnings(int64_t lineNumber) {
    for (std::string& warning : context_.warnings) warnings_.Add({lineNumber, std::move(warning)});
    context_.warnings.clear();
  }

  void OpenBlocks(int64_t lineNumber, StatementWhat& what) {
    if (context_.blocks.size() == kMaxBlockDepth) {
      errors_.Add({lineNumber, "blocks nest at most " + std::to_string(kMaxBlockDepth) + " deep"});
      if (!context_.blocks.empty()) context_.blocks.back().failed = true;
      context_.blocks.push_back(OpenBlock::PassedOver(lineNumber));
      return;
    }
    context_.blocks.emplace_back(lineNumber, std::move(what));
  }

  // The statement of the rest of the line, after its first word; false, or a failed
  // reader, when the line is malformed.
  bool ParseStatement(std::string_view word, const StatementRule* rule, LineReader& reader, StatementWhat& what) {
    if (rule) {
      if (context_.inBlock && rule->block != BlockRole::kHeld && rule->block != BlockRole::kOpensHeld) {
        reader.Fail("an on block holds only actions, logic, show, expect, answer and close lines");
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
    NameLookup named = FindCommandNamed(word);
    if (!named.error.empty()) {
      reader.Fail(std::move(named.error));
      return false;
    }
    std::optional<uint32_t> code = named.command ? std::optional<uint32_t>(named.command->code) : ParseCommandCode(word);
    if (!code) {
      reader.Fail("unknown statement " + QuoteWord(word) + DidYouMean(word));
      return false;
    }
    if (!named.command && !FindCommand(*code)) {
      std::string near = DidYouMean(word);
      context_.warnings.push_back(near.empty() ? QuoteWord(word) + " is no command the component knows: it does nothing"
                                               : "unknown statement or command " + QuoteWord(word) + near);
    }
    context_.EndDescription();
    return ParseAction(context_, *code, reader, what);
  }

  // A line inside a block: held in the innermost block, which becomes one statement at
  // its end, held in turn by the block around it or handed on as the line's statement.
  bool ParseBlockLine(int64_t lineNumber, std::string_view line, LineReader& reader, Statement& statement) {
    std::string_view word = reader.Word();
    const StatementRule* rule = FindStatement(word);
    if (rule && rule->block == BlockRole::kCloses) return CloseBlock(lineNumber, reader, statement);
    if (rule && rule->block == BlockRole::kElse) {
      ParseElse(lineNumber, reader);
      return false;
    }
    HoldStatement(lineNumber, line, word, rule, reader);
    return false;
  }

  // The end of the innermost block; true when it was the outermost, which is then the
  // line's statement.
  bool CloseBlock(int64_t lineNumber, LineReader& reader, Statement& statement) {
    reader.End();
    OpenBlock block = std::move(context_.blocks.back());
    context_.blocks.pop_back();
    bool good = !block.failed && !reader.Failed();
    if (reader.Failed()) errors_.Add({lineNumber, reader.Error()});
    if (!context_.blocks.empty()) {
      // A block inside another counts toward the outer one, and its failure fails it.
      OpenBlock& outer = context_.blocks.back();
      if (!good) {
        outer.failed = true;
        return false;
      }
      CompleteBlock(block);
      outer.Current().push_back(Statement{block.line, std::move(block.statement)});
      return false;
    }
    if (good) {
      CompleteBlock(block);
      statement.line = block.line;
      statement.what = std::move(block.statement);
    }
    return good;
  }

  void ParseElse(int64_t lineNumber, LineReader& reader) {
    reader.End();
    OpenBlock& block = context_.blocks.back();
    if (!reader.Failed() && !std::holds_alternative<IfStatement>(block.statement) && !block.tooLarge)
      reader.Fail("else without if");
    else if (!reader.Failed() && block.otherwise)
      reader.Fail("an if has one else at most");
    if (reader.Failed()) {
      errors_.Add({lineNumber, reader.Error()});
      block.failed = true;
      return;
    }
    block.otherwise = std::make_shared<std::vector<Statement>>();
  }

  // Any other line of a block: its statement, held in the innermost block, or a block
  // opened inside it.
  void HoldStatement(int64_t lineNumber, std::string_view line, std::string_view word, const StatementRule* rule,
                     LineReader& reader) {
    if (!HoldBlockLine(lineNumber, line)) {
      if (rule && Opens(*rule)) {  // passed over too, so that its end matches it
        context_.blocks.push_back(OpenBlock::PassedOver(lineNumber));
      }
      return;
    }
    OpenBlock& block = context_.blocks.back();
    StatementWhat held;
    bool inOn = std::any_of(context_.blocks.begin(), context_.blocks.end(),
                            [](const OpenBlock& open) { return open.IsOn(); });
    context_.inBlock = inOn;
    bool parsed = ParseStatement(word, rule, reader, held);
    context_.inBlock = false;
    reader.End();
    if (reader.Failed() || !parsed) {
      errors_.Add({lineNumber, reader.Failed() ? reader.Error() : "malformed statement"});
      block.failed = true;
      // An on line is never held, so no end belongs to it.
      if (rule && rule->block == BlockRole::kOpensHeld) context_.blocks.push_back(OpenBlock::PassedOver(lineNumber));
      return;
    }
    if (context_.pendingSample) {
      reader.Fail("a sample line stands outside blocks");
      errors_.Add({lineNumber, reader.Error()});
      block.failed = true;
      return;
    }
    KeepWarnings(lineNumber);
    if (rule && Opens(*rule)) {
      OpenBlocks(lineNumber, held);
      return;
    }
    block.Current().push_back(Statement{lineNumber, std::move(held)});
  }

  // Counts the line toward the bounds of the outermost block; false when it is past
  // them, or failed before.
  bool HoldBlockLine(int64_t lineNumber, std::string_view line) {
    OpenBlock& outer = context_.blocks.front();
    const bool on = outer.IsOn();
    const size_t mostStatements = on ? kMaxBlockStatements : kMaxLogicStatements;
    const size_t mostBytes = on ? kMaxBlockBytes : kMaxLogicBytes;
    outer.bytes += line.size();
    if (on) context_.heldBlockBytes += line.size();
    if (!outer.tooLarge) {
      std::string what = on ? "an on block" : "a block";
      std::optional<std::string> problem;
      if (outer.statements == mostStatements)
        problem = what + " holds at most " + std::to_string(mostStatements) + " statements";
      else if (outer.bytes > mostBytes)
        problem = what + " holds at most " + std::to_string(mostBytes) + " bytes of lines";
      else if (on && context_.heldBlockBytes > kMaxHeldBlockBytes)
        problem = "the on blocks of a script hold at most " + std::to_string(kMaxHeldBlockBytes) + " bytes of lines";
      if (problem) {
        errors_.Add({lineNumber, std::move(*problem)});
        outer.tooLarge = outer.failed = true;
      }
    }
    ++outer.statements;
    return std::none_of(context_.blocks.begin(), context_.blocks.end(), [](const OpenBlock& open) { return open.failed; });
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

bool ScriptParser::ParseLine(int64_t lineNumber, std::string_view line, Statement& statement,
                             ScriptSource* source) {
  return reader_->ParseLine(lineNumber, line, statement, source);
}

std::vector<SampleTimes> ScriptParser::Finish() { return reader_->Finish(); }

const ScriptErrors& ScriptParser::Errors() const { return reader_->Errors(); }

const ScriptErrors& ScriptParser::Warnings() const { return reader_->Warnings(); }

bool ScriptParser::InBlock() const { return reader_->InBlock(); }

void ScriptParser::ForgetReports() { reader_->ForgetReports(); }

int32_t ScriptParser::MovieTimeScale() const { return reader_->MovieTimeScale(); }

bool ScriptParser::SampleWaits() const { return reader_->SampleWaits(); }

// ---- whole scripts ----

ScriptCheck CheckScript(ScriptSource& source) {
  ScriptCheck check;
  ScriptParser parser;
  Statement statement;
  bool read = source.ReadLines([&](int64_t number, std::string_view line) {
    parser.ParseLine(number, line, statement, &source);
    source.ReleaseLine();
    check.lineCount = number;
    return true;
  });
  if (!read) check.readError = errno != 0 ? errno : EIO;
  parser.Finish();
  check.errors = parser.Errors();
  check.warnings = parser.Warnings();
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
