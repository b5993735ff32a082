// Feeds arbitrary bytes to the movie script parser, which reads whatever file a user
// hands to pelo-play, in each of the ways it is read: in one reading, as a check and a
// second reading that runs, and from a file a few bytes at a time. All must agree.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "player/script/script.h"

namespace {

using namespace pelo::player;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool SameErrors(const ScriptCheck& check, const Script& script) {
  return check.errors.Reported() == script.errors && check.errors.Unreported() == script.unreportedErrors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script = ParseScript(text, "fuzz.pelo");

  ScriptText memory(text, "fuzz.pelo");
  ScriptCheck check = CheckScript(memory);
  Require(SameErrors(check, script));

  if (size > 0) {
    std::string copy(text);
    std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    Require(file != nullptr);
    ScriptFile pieces(file, "fuzz.pelo", 1 + data[0] % 13);
    ScriptCheck fromFile = CheckScript(pieces);
    std::fclose(file);
    Require(fromFile.readError == 0 && fromFile.lineCount == check.lineCount && SameErrors(fromFile, script));
  }

  if (!check.Passed()) return 0;
  ScriptParser parser(check.movieTimeScale);
  Statement statement;
  size_t next = 0;
  ForEachLine(text, [&](int64_t number, std::string_view line) {
    if (parser.ParseLine(number, line, statement)) {
      Require(next < script.statements.size() && statement == script.statements[next]);
      ++next;
    }
    Require(parser.Errors().Empty());
    return true;
  });
  Require(next == script.statements.size());
  return 0;
}
