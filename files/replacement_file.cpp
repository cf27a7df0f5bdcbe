#include "files/replacement_file.h"

#include <sys/stat.h>

#include "files/file_attributes.h"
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
}  // namespace

std::unique_ptr<TNewFile> BeginReplacement(const std::string& name, int32_t held) {
  if (!ReplaceableFile(name, held)) return nullptr;
  std::unique_ptr<TNewFile> replacement = TNewFile::Make(name, NewFileMode);
  if (!replacement || !CarryOverAttributes(held, replacement->Handle())) return nullptr;
  return replacement;
}

}  // namespace iniedit
