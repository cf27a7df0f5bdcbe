#include "files/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "files/file_attributes.h"
#include "files/file_handle.h"
#include "files/file_names.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
// Only the owner may touch the new file until it has the old file's attributes.
constexpr mode_t NewFileMode = 0600;

// Whether the name of place is the regular file open on held, with no other hard
// link.
bool ReplaceableFile(const TPlace& place, int32_t held) {
  struct stat named;
  struct stat open;
  return fstatat(place.Directory.Get(), place.Base.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(held, &open) == 0 && SameFile(named, open) && S_ISREG(open.st_mode) &&
         open.st_nlink == 1;
}

// Whether the file open on held is mounted over its name (as containers get their
// configuration), which a rename can never replace (EBUSY): it sits on another
// mount than its directory.
bool MountedOver(const TPlace& place, int32_t held) {
  struct statx file;
  struct statx directory;
  return statx(held, "", AT_EMPTY_PATH, STATX_MNT_ID, &file) == 0 &&
         statx(place.Directory.Get(), "", AT_EMPTY_PATH, STATX_MNT_ID, &directory) == 0 &&
         (file.stx_mask & directory.stx_mask & STATX_MNT_ID) != 0 &&
         file.stx_mnt_id != directory.stx_mnt_id;
}
}  // namespace

std::unique_ptr<TNewFile> BeginReplacement(const std::string& name, int32_t held) {
  TPlace place = PlaceOf(name);
  // In an append-only directory the new file could never be renamed away from
  // its hidden name, nor removed, so each save would leave one behind for good.
  if (!place.Directory.IsOpen() || !ReplaceableFile(place, held) || AppendOnlyDirectory(place) ||
      MountedOver(place, held)) {
    return nullptr;
  }
  std::unique_ptr<TNewFile> replacement =
      TNewFile::Make(std::move(place), NewFileMode, {held, TLeftoverMark::TKind::NewFile, 0});
  if (!replacement && NoSpace(errno)) throw EWriteError(TReason::OfError(errno));
  if (!replacement || !CarryOverAttributes(held, replacement->Handle())) return nullptr;
  return replacement;
}

}  // namespace iniedit
