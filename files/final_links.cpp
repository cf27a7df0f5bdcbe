#include "files/final_links.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_names.h"

namespace iniedit {

namespace {
// How many symbolic links are followed one after another, as the kernel allows.
constexpr int MaxLinkHops = 40;

// Whether the link at name, of status link, may be followed: it is outside a
// sticky directory that anyone may write, or it belongs to the caller or to that
// directory's owner. A directory that cannot be examined refuses it.
bool MayFollow(const std::string& name, const struct stat& link) {
  struct stat directory;
  if (stat(DirectoryOf(name).c_str(), &directory) != 0) return false;
  constexpr mode_t OpenToAll = S_ISVTX | S_IWOTH;
  return (directory.st_mode & OpenToAll) != OpenToAll || link.st_uid == geteuid() ||
         link.st_uid == directory.st_uid;
}

// The path that the link at name points to; empty when name is no link (any more).
std::string ReadLink(const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = readlink(name.c_str(), target.data(), target.size());
  if (length <= 0) return {};
  target.resize(static_cast<size_t>(length));
  const size_t slash = name.rfind('/');
  if (target.front() == '/' || slash == std::string::npos) return target;
  return name.substr(0, slash + 1) + target;
}
}  // namespace

std::optional<std::string> FollowFinalLinks(const std::string& path) {
  std::string name = path;
  for (int hops = 0;; ++hops) {
    struct stat link;
    if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
    if (hops == MaxLinkHops || !MayFollow(name, link)) return std::nullopt;
    std::string target = ReadLink(name);
    // Gone since the look: what is there now is for the open to find.
    if (target.empty()) return name;
    name = std::move(target);
  }
}

}  // namespace iniedit
