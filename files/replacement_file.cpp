#include "files/replacement_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "files/file_attributes.h"
#include "files/file_handle.h"
#include "files/file_names.h"

namespace iniedit {

namespace {
// Only the owner may touch the new file until it has the old file's attributes.
constexpr mode_t NewFileMode = 0600;

// Whether name is the regular file open on held, with no other hard link.
bool ReplaceableFile(const std::string& name, int32_t held) {
  struct stat named;
  struct stat open;
  return lstat(name.c_str(), &named) == 0 && fstat(held, &open) == 0 && SameFile(named, open) &&
         S_ISREG(open.st_mode) && open.st_nlink == 1;
}

// Whether the directory of name is append-only (chattr +a): a new file can be
// linked in there, but never renamed away from its hidden name, nor removed, so
// each replacing save would leave one behind for good.
bool AppendOnlyDirectory(const std::string& name) {
  const TFileHandle directory(OpenDirectoryOf(name));
  int flags = 0;
  return directory.IsOpen() && ioctl(directory.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_APPEND_FL) != 0;
}
}  // namespace

std::unique_ptr<TNewFile> BeginReplacement(const std::string& name, int32_t held) {
  if (!ReplaceableFile(name, held) || AppendOnlyDirectory(name)) return nullptr;
  std::unique_ptr<TNewFile> replacement = TNewFile::Make(name, NewFileMode);
  if (!replacement || !CarryOverAttributes(held, replacement->Handle())) return nullptr;
  return replacement;
}

}  // namespace iniedit
