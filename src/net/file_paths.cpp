/*
 * Converts between file URLs and paths below a files folder, with a leading ~ standing for a
 * separate home folder. Both directions work on the text of the path alone and give nothing when
 * the result would lie outside the starting folder. Reading resolves the components one by one;
 * writing refuses what reading would take differently.
 */
#include "net/file_paths.h"

#include <vector>

#include "net/url_text.h"

namespace pelo {

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr std::string_view kLocalHost = "localhost";
constexpr std::string_view kHomeComponent = "~";

}  // namespace

std::optional<std::filesystem::path> FileURLToPath(std::string_view url, const FileFolders& folders) {
  if (!url.starts_with(kFileScheme)) return std::nullopt;
  std::string_view rest = url.substr(kFileScheme.size());
  if (rest.starts_with(kLocalHost)) rest.remove_prefix(kLocalHost.size());
  if (rest.starts_with('/')) rest.remove_prefix(1);
  // Decoding comes before the split, so an encoded slash separates components and an encoded ".."
  // meets the same test as a plain one.
  std::optional<std::string> decoded = url_text::PercentDecode(rest);
  if (!decoded) return std::nullopt;

  // These views point into decoded, which must outlive them.
  std::vector<std::string_view> components;
  std::string_view remaining = *decoded;
  bool fromHome = false;
  while (true) {
    const size_t slash = remaining.find('/');
    std::string_view component = remaining.substr(0, slash);
    // ~ where the path is still at the top of the files folder is the home folder.
    if (component == kHomeComponent && components.empty() && !fromHome) {
      if (!folders.home) return std::nullopt;
      // Components stays empty, so a ".." right after ~ is refused too. A second ~ is an ordinary
      // name.
      fromHome = true;
    } else if (component == "..") {
      // Climbing out of the folder the path starts in is refused, not clamped.
      if (components.empty()) return std::nullopt;
      components.pop_back();
    } else if (!component.empty() && component != ".") {
      // Empty and "." components drop out: "a//./b/" gives a and b.
      components.push_back(component);
    }
    if (slash == std::string_view::npos) break;
    remaining.remove_prefix(slash + 1);
  }
  std::filesystem::path path = fromHome ? *folders.home : folders.files;
  for (std::string_view component : components) path /= std::filesystem::path(component);
  return path;
}

std::optional<std::string> PathToFileURL(const std::filesystem::path& item, bool folder,
                                         const std::filesystem::path& files) {
  const std::filesystem::path below = item.lexically_normal().lexically_relative(files.lexically_normal());
  // Empty means that no relative path exists, as between different roots; the files folder itself
  // gives "." instead.
  if (below.empty()) return std::nullopt;
  std::string relative = below.generic_string();
  if (relative == "..") return std::nullopt;
  // The slash matters: an item named "..a" is inside the folder and passes.
  if (relative.starts_with("../")) return std::nullopt;
  if (relative == ".") relative.clear();
  // An item called ~ at the top would read back as the home folder.
  if (relative == kHomeComponent || relative.starts_with("~/")) return std::nullopt;
  std::string url = "file:///" + url_text::EscapePath(relative);
  if (folder && !relative.empty() && !url.ends_with('/')) url += '/';
  return url;
}

// The result is a view into the caller's text; "a/" gives an empty one.
std::string_view LastComponent(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace pelo
