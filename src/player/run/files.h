#pragma once
// The player's desktop files: the files folder that file URLs start at, the home and
// current folders, the volumes a script describes, facts about items, the dialogs and the
// caution alert answered by the script's answer lines (or on the terminal), and opening
// documents with xdg-open when the run allows it.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/files.h"
#include "player/run/dialogs.h"

namespace pelo::player {

class PlayerFiles final : public host::FileServices {
 public:
  // The most names a folder listing reads.
  static constexpr size_t kMaxListedItems = 100000;

  // The dialogs and the alert take their answers from `dialogs`.
  PlayerFiles(std::ostream& out, DialogAnswers& dialogs);

  // Relative folders are taken from the process's current directory.
  void SetFilesFolder(const std::filesystem::path& folder);
  void SetHomeFolder(const std::filesystem::path& folder);
  void SetCurrentFolder(const std::filesystem::path& folder);
  void AddVolume(host::Volume volume) { volumes_.push_back(std::move(volume)); }
  // Documents are opened with xdg-open; otherwise only the open line is printed.
  void SetAllowOpen(bool allow) { allowOpen_ = allow; }

  std::optional<std::filesystem::path> FilesFolder() override { return files_; }
  std::optional<std::filesystem::path> HomeFolder() override { return home_; }
  std::optional<std::filesystem::path> CurrentFolder() override { return current_; }
  std::vector<host::Volume> Volumes() override { return volumes_; }
  host::FileFacts Facts(const std::filesystem::path& item) override;
  std::optional<std::vector<std::string>> FilesIn(const std::filesystem::path& folder) override;
  std::optional<std::filesystem::path> ChooseFile(std::string_view prompt, bool folder) override;
  std::optional<std::filesystem::path> ChooseSaveFile(std::string_view proposedName) override;
  bool CautionAlert(std::string_view header, std::string_view message, bool cancelButton) override;
  void OpenDocument(const std::filesystem::path& item) override;

 private:
  std::ostream& out_;
  DialogAnswers& dialogs_;
  std::filesystem::path files_ = "/";
  std::optional<std::filesystem::path> home_;
  std::filesystem::path current_;
  std::vector<host::Volume> volumes_;
  bool allowOpen_ = false;

  std::optional<std::filesystem::path> PathDialog(DialogKind kind, const std::string& dialog);
  std::filesystem::path Absolute(const std::filesystem::path& path) const;
};

}  // namespace pelo::player
