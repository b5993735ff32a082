// The URL's file services: the save dialog of a download, the choose dialogs, opening a
// document after the caution alert, pointing at the machine's folders and volumes, and
// the two queries about local files.

#include <filesystem>

#include "component/instance_globals.h"
#include "pelo/host/files.h"
#include "net/file_paths.h"
#include "net/transfer.h"
#include "net/url.h"
#include "objects/object_context.h"

namespace pelo {

namespace {

// The errors of the file services.
constexpr std::string_view kNotOpened = "File/path not openned";
constexpr std::string_view kPathNotSet = "Path not set";

// The caution alert before a document that could run as a program.
constexpr std::string_view kWarningStart = "WARNING: The file you are about to open (\"";
constexpr std::string_view kWarningEnd = "\") may contain viruses or scripts that can be harmful to your computer.";
constexpr std::string_view kWarningQuestion =
    "It is important to be certain that this file is from a trustworthy source. \r\rAre you sure you want to open "
    "this file?";

// The location selectors of SetPathTo.
constexpr int32_t kDefaultVolume = 0x800;
constexpr int32_t kCurrentFolder = 0x400;
constexpr int32_t kHomeFolder = 0x200;
// From here on the selectors filter volumes instead of naming a place, and the low byte says which
// of the matching volumes is meant.
constexpr int32_t kNetworkVolumes = 0x1000;
constexpr int32_t kLockedWanted = 0x4000;
constexpr int32_t kUnlockedWanted = 0x2000;

// One dialog of a kind at a time, in the whole process: the flag is set while the dialog
// runs and cleared however it ends.
bool chooseDialogOpen = false;
bool saveDialogOpen = false;

// The constructor sets the flag without testing it, so a caller must test first: a second
// DialogFlag on a flag already set would clear it while the outer dialog still runs.
class DialogFlag {
 public:
  explicit DialogFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~DialogFlag() { flag_ = false; }
  DialogFlag(const DialogFlag&) = delete;
  DialogFlag& operator=(const DialogFlag&) = delete;

 private:
  bool& flag_;
};

host::FileServices* FilesOf(const PeloObject& object) {
  ObjectContext* context = object.Context();
  return context && context->host ? &context->host->GetFileServices() : nullptr;
}

std::optional<FileFolders> FoldersOf(host::FileServices& files) {
  std::optional<std::filesystem::path> folder = files.FilesFolder();
  if (!folder) return std::nullopt;
  return FileFolders{std::move(*folder), files.HomeFolder()};
}

// What on this platform could run as a program when opened: a file with an execute bit,
// a script that names its interpreter, a program, a desktop launcher.
bool IsRisky(const host::FileFacts& facts, const std::filesystem::path& item) {
  // The literal is split because E is a hexadecimal digit: joined up, \x7FELF would be read as the
  // escape \x7FE followed by LF.
  return facts.executable || facts.firstBytes.starts_with("#!") || facts.firstBytes.starts_with("\x7F" "ELF") ||
         item.filename().string().ends_with(".desktop");
}

}  // namespace

int32_t PeloURL::Download(PeloGlobals& globals, const host::TargetRecord& target,
                          std::optional<std::string>& savedFile) {
  // Busy covers a running transfer and a save dialog opened by any URL in the process, and it
  // returns before status_ changes. After that, each early return, such as the one for a cancelled
  // dialog, answers kNotStarted.
  if (RunningTransferOf(globals) || saveDialogOpen) return kBusy;
  MethodFrame frame(*this, "Download", MethodFrame::kReads);
  status_ = kNotStarted;
  host::FileServices* files = FilesOf(*this);
  if (!files) return status_;
  std::optional<std::filesystem::path> destination;
  {
    // The dialog deletes nothing: the file it names stays as it was until the download
    // is whole.
    DialogFlag flag(saveDialogOpen);
    destination = files->ChooseSaveFile(LastComponent(parts_.file.value_or(std::string())));
  }
  if (!destination) return status_;
  const std::string url = Composed();
  std::optional<FileFolders> folders = FoldersOf(*files);
  if (url.empty() || !folders) return status_;
  // Worked out before the start, so a destination with no file URL, such as one outside the files
  // folder, is refused before a transfer touches it.
  std::optional<std::string> fileURL = PathToFileURL(*destination, false, folders->files);
  if (!fileURL) return status_;
  InstallEventTimer(globals, target);
  if (!TransferOf(globals).StartFile(url, *destination)) return status_;
  status_ = kStarted;
  savedFile = std::move(fileURL);
  return status_;
}

bool PeloURL::ChooseFile(const char* prompt, bool chooseFolder) {
  MethodFrame frame(*this, "ChooseFile", MethodFrame::kReads);
  if (chooseDialogOpen) return false;
  host::FileServices* files = FilesOf(*this);
  if (!files) return false;
  std::optional<std::filesystem::path> chosen;
  {
    DialogFlag flag(chooseDialogOpen);
    chosen = files->ChooseFile(prompt ? prompt : "", chooseFolder);
  }
  std::optional<FileFolders> folders = FoldersOf(*files);
  if (!chosen || !folders) return false;
  // The chosen item's own kind is checked as well, so that a folder picked with chooseFolder false
  // still gets the closing '/' in its URL.
  const bool folder = chooseFolder || files->Facts(*chosen).kind == host::FileFacts::Kind::kFolder;
  std::optional<std::string> fileURL = PathToFileURL(*chosen, folder, folders->files);
  if (!fileURL) return false;
  SetPartsFromEscapedText(*fileURL);
  return true;
}

void PeloURL::Open() {
  MethodFrame frame(*this, "Open", MethodFrame::kReads);
  const std::string url = Composed();
  host::FileServices* files = FilesOf(*this);
  if (url.empty() || !parts_.file || !files) return;
  std::optional<FileFolders> folders = FoldersOf(*files);
  std::optional<std::filesystem::path> item = folders ? FileURLToPath(url, *folders) : std::nullopt;
  if (!item) return;
  const host::FileFacts facts = files->Facts(*item);
  if (facts.kind == host::FileFacts::Kind::kMissing) return;
  // Folders skip the alert, since an execute bit on a folder grants entry and does not make it a
  // program.
  if (facts.kind != host::FileFacts::Kind::kFolder && IsRisky(facts, *item)) {
    std::string header;
    header.append(kWarningStart).append(*parts_.file).append(kWarningEnd);
    if (!files->CautionAlert(header, kWarningQuestion, true)) {
      frame.Error(kNotOpened);
      return;
    }
  }
  files->OpenDocument(*item);
}

bool PeloURL::SetPathTo(int32_t selector) {
  MethodFrame frame(*this, "SetPathTo", MethodFrame::kReads);
  // The old parts are gone from here on: a selector that cannot be met leaves a bare file URL and
  // reports kPathNotSet. The values are assigned by position, so they must follow the order in
  // which Parts declares its members.
  parts_ = {std::string(), std::string("file"), std::string(), std::string(), std::string()};
  Recharge();
  host::FileServices* files = FilesOf(*this);
  auto setVolume = [&](const host::Volume& volume) {
    // A volume named Disk gives the path /Disk/; the closing '/' is what lets GetFileOfIndex find
    // where the volume's name ends.
    parts_.path = url_text::Escape("/" + volume.name + "/");
    Recharge();
    return true;
  };
  auto notSet = [&] {
    frame.Error(kPathNotSet);
    return false;
  };
  if (!files) return notSet();
  if (selector & kDefaultVolume) {
    for (const host::Volume& volume : files->Volumes()) {
      if (volume.isDefault) return setVolume(volume);
    }
    return notSet();
  }
  if (selector & kCurrentFolder) {
    std::optional<std::filesystem::path> current = files->CurrentFolder();
    std::optional<FileFolders> folders = FoldersOf(*files);
    std::optional<std::string> fileURL =
        current && folders ? PathToFileURL(*current, true, folders->files) : std::nullopt;
    if (!fileURL) return notSet();
    // Without its closing '/', the folder's name becomes the file part.
    fileURL->pop_back();
    SetPartsFromEscapedText(*fileURL);
    return true;
  }
  if (selector & kHomeFolder) {
    parts_.path = url_text::Escape("/~/");
    Recharge();
    return true;
  }
  int32_t wanted = selector & 0xFF;
  if (wanted == 0) wanted = 1;
  // Only volumes that count lower wanted. With selector 0x4002 and the volumes Disk (unlocked), A
  // (locked) and B (locked), Disk is passed over, A brings wanted from 2 to 1, and B brings it to
  // 0 and is chosen.
  for (const host::Volume& volume : files->Volumes()) {
    bool counts;
    // kNetworkVolumes goes first and ignores the lock bits. Otherwise locked volumes count with
    // kLockedWanted alone and unlocked ones with both bits set; without kLockedWanted no volume
    // counts and the path is not set.
    if (selector & kNetworkVolumes) {
      counts = volume.network;
    } else if (volume.locked) {
      counts = (selector & kLockedWanted) && !(selector & kUnlockedWanted);
    } else {
      counts = (selector & kLockedWanted) && (selector & kUnlockedWanted);
    }
    if (counts && --wanted == 0) return setVolume(volume);
  }
  return notSet();
}

bool PeloURL::FileExists() {
  // An absent scheme gives false with no error, unlike in IsLocalURL. A folder counts as existing,
  // as anything other than kMissing does.
  if (!parts_.scheme || !url_text::IsFileScheme(*parts_.scheme)) return false;
  host::FileServices* files = FilesOf(*this);
  std::optional<FileFolders> folders = files ? FoldersOf(*files) : std::nullopt;
  std::optional<std::filesystem::path> item = folders ? FileURLToPath(Composed(), *folders) : std::nullopt;
  return item && files->Facts(*item).kind != host::FileFacts::Kind::kMissing;
}

std::optional<std::string> PeloURL::GetFileOfIndex(int32_t index) {
  if (!IsLocalURL() || !parts_.path) return std::nullopt;
  std::optional<std::string> path = url_text::PercentDecode(*parts_.path);
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  // Takes the first component: /Disk/Movies/ gives Disk, while /Disk without a second '/' gives
  // nothing. Later components are not used, so the files listed are those at the top of the
  // volume.
  if (rest.starts_with('/')) rest.remove_prefix(1);
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view name = rest.substr(0, slash);
  if (name == "." || name == "..") return std::nullopt;
  host::FileServices* files = FilesOf(*this);
  std::optional<FileFolders> folders = files ? FoldersOf(*files) : std::nullopt;
  if (!folders || index < 1) return std::nullopt;
  for (const host::Volume& volume : files->Volumes()) {
    if (volume.name != name) continue;
    // Names are given for locked volumes only; the first volume with a matching name settles the
    // answer.
    if (!volume.locked) return std::nullopt;
    std::optional<std::vector<std::string>> names = files->FilesIn(folders->files / volume.name);
    if (!names || static_cast<size_t>(index) > names->size()) return std::nullopt;
    // The index counts from 1: with three names, 3 gives the last one, and 4 was turned away
    // above.
    return (*names)[static_cast<size_t>(index) - 1];
  }
  return std::nullopt;
}

}  // namespace pelo
