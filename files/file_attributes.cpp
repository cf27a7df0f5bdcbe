// The order matters: a change of owner clears the set-user-ID and set-group-ID
// bits and the file capabilities, so the owner goes first; the permission bits go
// last, after the ACL that they are part of, and are then read back, because
// chmod(2) drops the set-group-ID bit silently where the caller may not set it.
#include "files/file_attributes.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "files/leftover_mark.h"

namespace iniedit {

namespace {
constexpr mode_t PermissionBits = 07777;
// The inode flags that chattr(1) sets on a file and a new file would not have.
// Append-only and immutable files are left out: they cannot be opened for
// writing, so they are never saved at all.
constexpr int CarriedFlags =
    FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_COMPR_FL | FS_NOCOMP_FL | FS_NOCOW_FL;

// Fills bytes through fill(buffer, capacity), which returns the size or -1, and
// which with a capacity of 0 returns the size needed; tries again when the value
// grew between the two calls. False when fill fails otherwise.
template <typename TFill>
bool ReadGrowing(std::string& bytes, TFill fill) {
  for (;;) {
    const ssize_t needed = fill(nullptr, 0);
    if (needed < 0) return false;
    bytes.resize(static_cast<size_t>(needed));
    if (needed == 0) return true;
    const ssize_t got = fill(bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of the extended attributes of the file open on handle, each ended by
// a NUL; empty on a file system without them.
bool AttributeNames(int32_t handle, std::string& names) {
  if (ReadGrowing(names,
                  [&](char* buffer, size_t size) { return flistxattr(handle, buffer, size); })) {
    return true;
  }
  names.clear();
  return errno == ENOTSUP;
}

// Calls action with each name of names, a list as AttributeNames gives it, while
// it returns true; whether it did for all.
template <typename TAction>
bool EachName(std::string_view names, TAction action) {
  while (!names.empty()) {
    // Each name ends at its NUL; the string that holds the list ends with one too.
    const std::string_view name(names.data());
    if (!action(name.data())) return false;
    names.remove_prefix(std::min(names.size(), name.size() + 1));
  }
  return true;
}

// Whether name is one of names, a list as AttributeNames gives it.
bool Listed(std::string_view names, std::string_view name) {
  return !EachName(names, [&](const char* other) { return name != other; });
}

// Where the file system has no inode flags, there are none to lose. A copy-on-write
// flag takes only on an empty file, which to still is.
bool CarryOverFlags(int32_t from, int32_t to) {
  int old = 0;
  int made = 0;
  if (ioctl(from, FS_IOC_GETFLAGS, &old) != 0) return errno == ENOTTY || errno == EOPNOTSUPP;
  if (ioctl(to, FS_IOC_GETFLAGS, &made) != 0) return false;
  if ((old & CarriedFlags) == (made & CarriedFlags)) return true;
  made = (made & ~CarriedFlags) | (old & CarriedFlags);
  return ioctl(to, FS_IOC_SETFLAGS, &made) == 0;
}

bool CarryOverExtendedAttributes(int32_t from, int32_t to) {
  std::string fromNames;
  std::string toNames;
  if (!AttributeNames(from, fromNames) || !AttributeNames(to, toNames)) return false;
  std::string value;
  // An attribute the new file was born with (a default ACL of the directory, say)
  // that the old file does not have.
  const bool removed = EachName(toNames, [&](const char* name) {
    return Listed(fromNames, name) || fremovexattr(to, name) == 0;
  });
  // A mark of a save that a killed run left on the old file is no part of it.
  return removed && EachName(fromNames, [&](const char* name) {
           return IsLeftoverMarkName(name) ||
                  (ReadGrowing(value,
                               [&](char* buffer, size_t size) {
                                 return fgetxattr(from, name, buffer, size);
                               }) &&
                   fsetxattr(to, name, value.data(), value.size(), 0) == 0);
         });
}
}  // namespace

bool CarryOverAttributes(int32_t from, int32_t to) {
  struct stat old;
  struct stat made;
  if (fstat(from, &old) != 0 || fstat(to, &made) != 0) return false;
  if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) &&
      fchown(to, old.st_uid, old.st_gid) != 0) {
    return false;
  }
  if (!CarryOverExtendedAttributes(from, to) || !CarryOverFlags(from, to) ||
      fchmod(to, old.st_mode & PermissionBits) != 0 || fstat(to, &made) != 0) {
    return false;
  }
  return made.st_uid == old.st_uid && made.st_gid == old.st_gid &&
         (made.st_mode & PermissionBits) == (old.st_mode & PermissionBits);
}

}  // namespace iniedit
