#pragma once
// Movie scripts: the text that pelo-play reads. A script is read line by line, and twice
// when it runs: once to check every line before anything runs, then again to run each
// statement as soon as it is parsed. So no more than one line and one statement of it
// are held at a time, whatever its length. Parsing is pure: the same lines always give
// the same statements and errors.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pelo/host/movie.h"
#include "player/script/statements.h"

namespace pelo::player {

// What the on blocks of a script may hold (script_limits of the description are in
// description.h).
namespace script_limits {
constexpr size_t kMaxBlockStatements = 256;  // of one on block
constexpr size_t kMaxBlockBytes = 65536;     // of the lines of one on block
constexpr size_t kMaxHeldBlockBytes = 4 << 20;  // of the lines of all on blocks
constexpr size_t kBlockRecordBytes = 64;        // what each block counts besides its lines
// Of a block of logic (if, repeat, while) outside on blocks, with the blocks it holds.
constexpr size_t kMaxLogicStatements = 10000;
constexpr size_t kMaxLogicBytes = 1 << 20;
constexpr size_t kMaxBlockDepth = 64;  // blocks inside one another
constexpr size_t kMaxObjectNames = 65536;
}  // namespace script_limits

struct ScriptError {
  int64_t line = 0;
  std::string message;
  bool operator==(const ScriptError&) const = default;
};

// The errors of a script as they are reported: the first kMaxReported by line, and how
// many there are in all, so that a script of nothing but errors cannot fill the memory
// with messages. A line has one error at most.
class ScriptErrors {
 public:
  static constexpr size_t kMaxReported = 100;

  void Add(ScriptError error);
  const std::vector<ScriptError>& Reported() const { return reported_; }  // by line
  uint64_t Count() const { return count_; }
  uint64_t Unreported() const { return count_ - reported_.size(); }
  bool Empty() const { return count_ == 0; }

 private:
  std::vector<ScriptError> reported_;
  uint64_t count_ = 0;
};

// Where a sample lies once its defaults are known.
struct SampleTimes {
  int32_t at = 0;
  int32_t duration = 0;
  bool operator==(const SampleTimes&) const = default;
};

class ScriptSource;

// Reads a script one line after the other, from the first: what a line means depends on
// the lines before it (the tracks they declare, whether an action came yet). A line's
// first word finds its statement in the statement table (statement_table.h), whose
// parse function, one of a statement family's (statement_parsers.h), reads the rest.
//
// A sample's default times depend on the movie's time scale, which the description may
// state after the samples. A parser that reads a script for the first time resolves the
// samples only in Finish(); one given the time scale that a first reading found gives
// every sample its times at once.
class ScriptParser {
 public:
  explicit ScriptParser(std::optional<int32_t> movieTimeScale = std::nullopt);
  ~ScriptParser();
  ScriptParser(const ScriptParser&) = delete;
  ScriptParser& operator=(const ScriptParser&) = delete;

  // True when the line holds a statement, which is then written into `statement`
  // (reusing what it holds); false for a line without one and for a malformed line, whose
  // error goes to Errors(). With `source`, the line is the one `source` visits, which
  // may take back the memory of a long string's bytes while the string is read.
  bool ParseLine(int64_t lineNumber, std::string_view line, Statement& statement, ScriptSource* source = nullptr);

  // At the end of the script: resolves the samples that wait for the time scale, and
  // returns their times in the order of their statements (none when the time scale was
  // given). Samples that overlap or end too late are errors.
  std::vector<SampleTimes> Finish();

  const ScriptErrors& Errors() const;
  // What the lines that parsed may not mean as written: a word that is no command the
  // component knows, fewer parameters than a command takes, a class not built.
  const ScriptErrors& Warnings() const;
  int32_t MovieTimeScale() const;  // as stated so far
  // Whether the lines so far leave a block open: an interactive session reads on.
  bool InBlock() const;
  // Forgets the errors and warnings reported so far, as a session does once it showed them.
  void ForgetReports();
  // Whether the statement of the last line is a sample whose times wait for Finish().
  bool SampleWaits() const;

 private:
  class Reader;
  std::unique_ptr<Reader> reader_;
};

// Calls `visit(lineNumber, line)` for every line of `text`, numbered from 1 and without
// its line end ("\n", or "\r\n"), until `visit` returns false. A last line needs no line
// end; an empty text has no lines. (A byte-order mark before the first line is the
// parser's to pass over.)
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  int64_t number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(++number, line)) return;
  }
}

using LineVisitor = std::function<bool(int64_t lineNumber, std::string_view line)>;

// The lines of a script, wherever they are kept; each reading starts at the first line.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  virtual const std::string& FileName() const = 0;
  // Reads the lines as ForEachLine does; false when they could not be read, with errno
  // telling why.
  virtual bool ReadLines(const LineVisitor& visit) = 0;
  // Called by a visitor that is done with the bytes of the line it visits (it has read
  // them into a statement): a source may give their memory back before the visit ends,
  // so that a long line is not held beside what it became.
  virtual void ReleaseLine() {}
  // The same for some bytes of the line it visits, which the visitor reads no more.
  virtual void ReleaseLineBytes(std::string_view /*bytes*/) {}
};

// A script in memory; the text stays the caller's.
class ScriptText : public ScriptSource {
 public:
  ScriptText(std::string_view text, std::string fileName) : text_(text), fileName_(std::move(fileName)) {}

  const std::string& FileName() const override { return fileName_; }
  bool ReadLines(const LineVisitor& visit) override;

 private:
  std::string_view text_;
  std::string fileName_;
};

// A script in a file that can be read again from the start, read a piece at a time: it
// holds one piece and the longest line, never the whole file. The file stays the
// caller's.
class ScriptFile : public ScriptSource {
 public:
  static constexpr size_t kPieceSize = size_t{1} << 20;

  ScriptFile(std::FILE* file, std::string fileName, size_t pieceSize = kPieceSize)
      : file_(file), fileName_(std::move(fileName)), pieceSize_(pieceSize > 0 ? pieceSize : 1) {}

  const std::string& FileName() const override { return fileName_; }
  bool ReadLines(const LineVisitor& visit) override;
  // The whole pages of a long line go back to the system.
  void ReleaseLine() override;
  // The whole pages of those bytes go back to the system.
  void ReleaseLineBytes(std::string_view bytes) override;

 private:
  std::FILE* file_;
  std::string fileName_;
  size_t pieceSize_;
  std::string_view visiting_;  // the line being visited, in the reading's buffer
};

// What a first reading of a whole script found.
struct ScriptCheck {
  ScriptErrors errors;  // a script with errors must not run
  ScriptErrors warnings;
  int32_t movieTimeScale = 600;
  int64_t lineCount = 0;
  int readError = 0;  // the errno of a reading that failed; 0 when the lines were read

  bool Passed() const { return errors.Empty() && readError == 0; }
};

ScriptCheck CheckScript(ScriptSource& source);

// A whole script parsed in one reading: its statements, the samples' times resolved.
struct Script {
  std::string fileName;
  std::vector<Statement> statements;  // of the good lines
  std::vector<ScriptError> errors;    // the reported ones, by line
  uint64_t unreportedErrors = 0;
};

Script ParseScript(std::string_view text, std::string_view fileName);

// "FILE:LINE: message"
std::string FormatScriptError(std::string_view fileName, const ScriptError& error);
std::string FormatScriptError(const Script& script, const ScriptError& error);

}  // namespace pelo::player
