/*
 * Splits names at their last slash and works on the directory through the descriptor that PlaceOf
 * opens, so PlaceOf has to come first.
 */
#include "files/file_names.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace iniedit {

std::string DirectoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a.ini" the part before the slash is empty, so the root is named explicitly.
  return slash == 0 ? "/" : name.substr(0, slash);
}

TPlace PlaceOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  TPlace place{TFileHandle(), slash == std::string::npos ? name : name.substr(slash + 1)};
  const std::string directory = DirectoryOf(name);
  place.Directory = TFileHandle(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // O_PATH needs no read permission on the directory itself, so it can succeed where O_RDONLY got
  // EACCES.
  if (!place.Directory.IsOpen() && errno == EACCES) {
    place.Directory = TFileHandle(open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  return place;
}

bool SyncDirectory(const TPlace& place, int32_t file) {
  if (fsync(place.Directory.Get()) == 0) return true;
  // fsync refuses an O_PATH descriptor with EBADF.
  if (errno == EBADF) return syncfs(file) == 0;
  return errno == EINVAL;
}

bool AppendOnlyDirectory(const TPlace& place) {
  int flags = 0;
  return ioctl(place.Directory.Get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
}

bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace iniedit
