// The statements of the desktop's transfers and files: test-server, volume and answer
// lines.

#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "player/script/parse_context.h"
#include "player/script/statement_parsers.h"

namespace pelo::player {

namespace {

// The dialogs an answer line may answer, and whether the answer is a path or a button.
// The dialogs a script answers; whether a kind takes a path or ok is its own.
struct AnswerRule {
  std::string_view word;
  DialogKind dialog;
};

// The order here is the order the error at the end of ParseAnswer lists the words in.
constexpr AnswerRule kAnswers[] = {
    {"choose", DialogKind::kChoose},
    {"save", DialogKind::kSave},
    {"alert", DialogKind::kAlert},
    {"page-setup", DialogKind::kPageSetup},
    {"print", DialogKind::kPrint},
};

}  // namespace

bool ParseTestServer(ParseContext& context, LineReader& reader, StatementWhat& what) {
  // The flag lives in the context, so it spans the lines of a script: a second line fails here
  // whether or not the first one asked for tls.
  if (context.sawTestServer) {
    reader.Fail("the test server is started twice");
    return false;
  }
  context.sawTestServer = true;
  TestServerStatement server;
  server.tls = reader.Keyword("tls");
  what = server;
  return true;
}

bool ParseVolume(ParseContext&, LineReader& reader, StatementWhat& what) {
  VolumeStatement volume;
  std::optional<std::string> name = reader.String("volume name");
  if (!name) return false;
  // The name has to stay a single path component: '/' would split it, "." and ".." mean a folder
  // itself and its parent, and a NUL byte would end it early as a C string.
  if (name->empty() || name->find('/') != std::string::npos || name->find('\0') != std::string::npos ||
      *name == "." || *name == "..") {
    reader.Fail("a volume's name is a folder's name, without '/' or NUL bytes");
    return false;
  }
  volume.name = std::move(*name);
  if (!ReadFlagWords(reader,
                     {{"locked", &volume.locked}, {"network", &volume.network}, {"default", &volume.isDefault}},
                     "a volume is locked, network or default, got ", "a volume's flag is given twice"))
    return false;
  what = std::move(volume);
  return true;
}

bool ParseAnswer(ParseContext&, LineReader& reader, StatementWhat& what) {
  for (const AnswerRule& rule : kAnswers) {
    if (!reader.Keyword(rule.word)) continue;
    // The answer starts as not accepted and without a path, so cancel can return it just as it is.
    AnswerStatement answer{rule.dialog, false, {}};
    if (reader.Keyword("cancel")) {
      what = std::move(answer);
      return true;
    }
    // A dialog without a path needs an explicit ok; a bare "answer alert" fails rather than
    // counting as accepted.
    if (!DialogTakesPath(rule.dialog)) {
      if (!reader.Keyword("ok")) {
        reader.Fail("answer " + std::string(rule.word) + " takes ok or cancel");
        return false;
      }
      answer.accepted = true;
      what = std::move(answer);
      return true;
    }
    // From here on the dialog takes a path, and giving one is what accepts it; there is no
    // separate ok word.
    std::optional<std::string> path = reader.String("path or cancel");
    if (!path) return false;
    if (path->empty() || path->find('\0') != std::string::npos) {
      reader.Fail("a path needs a name without NUL bytes");
      return false;
    }
    answer.accepted = true;
    answer.path = std::move(*path);
    what = std::move(answer);
    return true;
  }
  std::string dialogs;
  // Joins the words with ", " and puts " or " before the last, which gives "choose, save, alert,
  // page-setup or print".
  for (size_t k = 0; k < std::size(kAnswers); ++k)
    dialogs += std::string(k == 0 ? "" : k + 1 == std::size(kAnswers) ? " or " : ", ") + std::string(kAnswers[k].word);
  reader.Fail("answer which dialog? (" + dialogs + ")");
  return false;
}

}  // namespace pelo::player
