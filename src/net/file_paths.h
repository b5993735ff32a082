#pragma once
// File URLs and the paths of the machine. A file URL is "file://" followed by the path of
// an item below the host's files folder ("file:///Disk/a%20b.txt" is the item
// "Disk/a b.txt" inside it); a first component "~" stands for the home folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelo {

struct FileFolders {
  std::filesystem::path files;  // absolute
  std::optional<std::filesystem::path> home;
};

// The item a file URL names: the text must start with "file://"; the local host's name
// may follow it, then one '/' is passed over, and the rest is percent-decoded and read
// as components, "." and ".." resolved. Nothing for a text that is no file URL, a byte
// that decodes to NUL, or a path that climbs out of the folder it starts in.
std::optional<std::filesystem::path> FileURLToPath(std::string_view url, const FileFolders& folders);

// The file URL of an item inside the files folder: "file:///" and its path below that
// folder, escaped as URL parts are and with '?' escaped too, and a '/' after a folder's
// name. Nothing for an item outside the files folder, which no file URL names, and for
// one at the top of it called ~, whose URL would name the home folder.
std::optional<std::string> PathToFileURL(const std::filesystem::path& item, bool folder,
                                         const std::filesystem::path& files);

// The last component of a name that may hold '/' (a file part set by a movie), for the
// save dialog's proposed name.
std::string_view LastComponent(std::string_view name);

}  // namespace pelo
