#pragma once
// The file services of the desktop: its well-known folders and volumes, what the
// component needs to know of an item, the dialogs that let the user choose, the caution
// alert, and opening a document as the user would. Every path is absolute.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pelo/export.h"

namespace pelo::host {

struct Volume {
  std::string name;  // the folder of this name at the top of the files folder
  bool locked = false;
  bool network = false;
  bool isDefault = false;
};

struct FileFacts {
  enum class Kind { kMissing, kFile, kFolder, kOther };
  Kind kind = Kind::kMissing;
  bool executable = false;  // a file with an execute bit
  std::string firstBytes;   // of a file, at most its first four
};

class PELO_API FileServices {
 public:
  virtual ~FileServices() = default;
  // The folder that file URLs start at: file:///a/b names the item a/b inside it.
  virtual std::optional<std::filesystem::path> FilesFolder() { return std::nullopt; }
  virtual std::optional<std::filesystem::path> HomeFolder() { return std::nullopt; }
  virtual std::optional<std::filesystem::path> CurrentFolder() { return std::nullopt; }
  // In the order the desktop lists them.
  virtual std::vector<Volume> Volumes() { return {}; }
  virtual FileFacts Facts(const std::filesystem::path& /*item*/) { return {}; }
  // The names of the plain files of a folder that do not start with '.', in byte order;
  // nothing when the folder cannot be read.
  virtual std::optional<std::vector<std::string>> FilesIn(const std::filesystem::path& /*folder*/) {
    return std::nullopt;
  }
  // The dialogs, each answering the item chosen, or nothing when the user cancels. The
  // prompt and the proposed name are raw bytes.
  virtual std::optional<std::filesystem::path> ChooseFile(std::string_view /*prompt*/, bool /*folder*/) {
    return std::nullopt;
  }
  virtual std::optional<std::filesystem::path> ChooseSaveFile(std::string_view /*proposedName*/) {
    return std::nullopt;
  }
  // The caution alert: true when the user pressed the default button.
  virtual bool CautionAlert(std::string_view /*header*/, std::string_view /*message*/, bool /*cancelButton*/) {
    return false;
  }
  // Opens the item as the user would from the desktop.
  virtual void OpenDocument(const std::filesystem::path& /*item*/) {}
};

}  // namespace pelo::host
