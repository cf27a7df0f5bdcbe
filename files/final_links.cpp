#include "files/final_links.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_names.h"

namespace iniedit {

namespace {
// How many symbolic links are followed one after another, as the kernel allows.
constexpr int MaxLinkHops = 40;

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

// Whether the kernel reaches something through the link at name although its text,
// which leads to target, names nothing.
bool FollowedWithoutItsText(const std::string& name, const std::string& target) {
  struct stat named;
  struct stat reached;
  return lstat(target.c_str(), &named) != 0 && stat(name.c_str(), &reached) == 0;
}
}  // namespace

std::optional<std::string> FollowFinalLinks(const std::string& path) {
  std::string name = path;
  for (int hops = 0;; ++hops) {
    struct stat link;
    if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
    // errno tells the caller which of the two it was.
    if (hops == MaxLinkHops || !TrustedEntry(name, link.st_uid)) {
      errno = hops == MaxLinkHops ? ELOOP : 0;
      return std::nullopt;
    }
    std::string target = ReadLink(name);
    // Gone since the look: what is there now is for the open to find. A link that
    // the kernel follows without its text cannot be followed by hand.
    if (target.empty() || FollowedWithoutItsText(name, target)) return name;
    name = std::move(target);
  }
}

bool KernelLink(const std::string& name) {
  const std::string target = ReadLink(name);
  return !target.empty() && FollowedWithoutItsText(name, target);
}

bool TrustedEntry(const std::string& name, uid_t owner) {
  struct stat directory;
  if (stat(DirectoryOf(name).c_str(), &directory) != 0) return false;
  constexpr mode_t OpenToAll = S_ISVTX | S_IWOTH;
  return (directory.st_mode & OpenToAll) != OpenToAll || owner == geteuid() ||
         owner == directory.st_uid;
}

}  // namespace iniedit
