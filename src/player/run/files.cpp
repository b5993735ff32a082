/*
 * Serves file questions from the real disk and answers dialogs and alerts from DialogAnswers.
 * Folders are made absolute and normal when they are set, so later steps can join and compare them
 * as text. The choose and save dialogs share one path through PathDialog, which prints the dialog
 * with its answer and resolves a relative answer against the current folder. Lookups report
 * failure through their results: empty facts, nothing, or a missing open.
 */
#include "player/run/files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <system_error>

#include "player/model/conversions.h"

extern char** environ;

namespace pelo::player {

namespace {


std::filesystem::path ProcessDirectory() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? std::filesystem::path("/") : current;
}

// The path with a trailing separator left out: "/a/b/" is the folder "/a/b".
std::filesystem::path Normal(const std::filesystem::path& path) {
  std::filesystem::path normal = path.lexically_normal();
  // The root has no relative part, so "/" stays as it is instead of being cut further.
  if (normal.has_relative_path() && normal.filename().empty()) normal = normal.parent_path();
  return normal;
}

}  // namespace

PlayerFiles::PlayerFiles(std::ostream& out, DialogAnswers& dialogs)
    : out_(out), dialogs_(dialogs), current_(ProcessDirectory()) {
  // An unset or empty HOME leaves the home folder as nothing, not as the process's directory.
  if (const char* home = std::getenv("HOME"); home && *home) home_ = Normal(Absolute(home));
}

std::filesystem::path PlayerFiles::Absolute(const std::filesystem::path& path) const {
  // Relative paths start at the process's directory, not at current_, so setting the current
  // folder does not change how the other folders are read.
  return Normal(path.is_absolute() ? path : ProcessDirectory() / path);
}

void PlayerFiles::SetFilesFolder(const std::filesystem::path& folder) { files_ = Absolute(folder); }
void PlayerFiles::SetHomeFolder(const std::filesystem::path& folder) { home_ = Absolute(folder); }
void PlayerFiles::SetCurrentFolder(const std::filesystem::path& folder) { current_ = Absolute(folder); }

host::FileFacts PlayerFiles::Facts(const std::filesystem::path& item) {
  host::FileFacts facts;
  struct stat status {};
  // stat follows symbolic links, so a link is described by its target; a dangling one fails here
  // and gives the default facts.
  if (stat(item.c_str(), &status) != 0) return facts;
  if (S_ISDIR(status.st_mode)) {
    facts.kind = host::FileFacts::Kind::kFolder;
    return facts;
  }
  if (!S_ISREG(status.st_mode)) {
    facts.kind = host::FileFacts::Kind::kOther;
    return facts;
  }
  facts.kind = host::FileFacts::Kind::kFile;
  facts.executable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  // The item may have changed since stat: O_NONBLOCK keeps open from waiting for a writer if it is
  // a pipe by now.
  int fd = open(item.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    char bytes[4];
    ssize_t count = read(fd, bytes, sizeof bytes);
    // A file that is empty or cannot be read still counts as a file, with no first bytes.
    if (count > 0) facts.firstBytes.assign(bytes, static_cast<size_t>(count));
    close(fd);
  }
  return facts;
}

std::optional<std::vector<std::string>> PlayerFiles::FilesIn(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<std::string> names;
  size_t read = 0;
  for (const std::filesystem::directory_entry& entry : entries) {
    // Hidden items and folders count towards the limit too, so a cut listing can hold fewer names
    // than the limit.
    if (++read > kMaxListedItems) break;
    std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !entry.is_regular_file(error)) continue;
    names.push_back(std::move(name));
  }
  // The directory yields its entries in no fixed order; sorting by bytes makes the result
  // repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::filesystem::path> PlayerFiles::PathDialog(DialogKind kind, const std::string& dialog) {
  std::optional<AnswerStatement> answer = dialogs_.Next(kind, dialog);
  if (!answer) return std::nullopt;
  out_ << dialog << " -> " << (answer->accepted ? QuoteText(answer->path) : std::string("cancel")) << '\n';
  // An accepted answer with an empty path is printed as accepted but gives the caller nothing,
  // just like a cancel.
  if (!answer->accepted || answer->path.empty()) return std::nullopt;
  const std::filesystem::path path(answer->path);
  return Normal(path.is_absolute() ? path : current_ / path);
}

std::optional<std::filesystem::path> PlayerFiles::ChooseFile(std::string_view prompt, bool folder) {
  return PathDialog(DialogKind::kChoose,
                    std::string(folder ? "dialog choose-folder" : "dialog choose-file") + " prompt=" + QuoteText(prompt));
}

std::optional<std::filesystem::path> PlayerFiles::ChooseSaveFile(std::string_view proposedName) {
  return PathDialog(DialogKind::kSave, "dialog save name=" + QuoteText(proposedName));
}

bool PlayerFiles::CautionAlert(std::string_view header, std::string_view message, bool cancelButton) {
  const std::string dialog = "alert " + QuoteText(header) + " " + QuoteText(message) + (cancelButton ? " cancel" : "");
  // With a Cancel button, having no answer counts as cancel, and no line is printed for it.
  std::optional<AnswerStatement> answer = dialogs_.Next(DialogKind::kAlert, dialog);
  // An alert without a Cancel button has only OK to press.
  const bool ok = !cancelButton || (answer && answer->accepted);
  if (answer) out_ << dialog << " -> " << (ok ? "ok" : "cancel") << '\n';
  return ok;
}

void PlayerFiles::OpenDocument(const std::filesystem::path& item) {
  const std::filesystem::path below = item.lexically_relative(current_);
  // Compared as a whole component: with current folder "/a", "/a/b/c" prints as "b/c", while "/x"
  // becomes "../x" and is printed in full.
  const bool inside = !below.empty() && *below.begin() != "..";
  out_ << "open " << QuoteText((inside ? below : item).string()) << '\n';
  if (!allowOpen_) return;
  // The child writes to the same standard output, so the buffered line has to go out first to keep
  // the order.
  out_.flush();
  // One argument, no shell: the path reaches xdg-open as it is, whatever it holds.
  std::string program = "xdg-open";
  std::string argument = item.string();
  char* arguments[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ) != 0) return;
  int status = 0;
  // Waiting reaps the child, and holds the run until xdg-open exits.
  waitpid(child, &status, 0);
}

}  // namespace pelo::player
