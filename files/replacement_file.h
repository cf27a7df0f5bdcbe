// TReplacementFile: the new file that a save writes beside the file it replaces
// and then renames over it, so that the name stands for the whole old text or the
// whole new text at every moment, and a reader never sees a mix of the two.
//
// Begin makes the new file in the old one's directory: unnamed (O_TMPFILE) where
// the file system allows, so that a process killed while writing it leaves
// nothing behind; otherwise under the hidden name ".NAME.iniedit-new". It takes
// the new file's exclusive flock(2) lock, so that the save keeps its turn once the
// new file has the name, and gives it all that replacing could lose: owner and
// group, permission bits, and every extended attribute (ACLs and the security
// label are extended attributes). Where any of that is refused, there is no new
// file and the caller rewrites the old one in place instead. The caller writes
// the text through Handle; Replace flushes it to the disk, links an unnamed file
// in under the hidden name and renames it over the old name.
//
// Calling sequence: Begin; write through Handle; Replace; TakeHandle. Released
// before Replace has succeeded, the new file is removed and the old one is as it
// was.
#pragma once

#include <memory>
#include <string>

#include "files/file_handle.h"

namespace iniedit {

class TReplacementFile {
 public:
  // The new file for the regular file at name, which must be the file open on
  // held, with held's owner, group, permission bits and extended attributes; it
  // is empty. Null when replacing would lose something or is refused: held has
  // other hard links, name is no longer the file held (or is too long to hide a
  // name beside it), its directory takes no new file, or an attribute cannot be
  // given to the new file (not the caller's file, a label it may not set).
  // Throws EWriteError when the file system has no space (or the caller no quota)
  // for a new file: a full disk is a failed save, not a reason to write in place.
  static std::unique_ptr<TReplacementFile> Begin(const std::string& name, int32_t held);
  // Removes the new file unless it has replaced the old one. Never fails.
  ~TReplacementFile();
  TReplacementFile(const TReplacementFile&) = delete;
  TReplacementFile& operator=(const TReplacementFile&) = delete;

  // The new file's descriptor, for writing; ownership stays here.
  int32_t Handle() const { return NewFile.Get(); }

  // Flushes the new file to the disk (fdatasync) and renames it over the old name.
  // Throws EWriteError when the flush fails. Returns false when giving the new file
  // a name or the rename is refused (a file mounted over the old name gives
  // EBUSY). Either way the new file is removed then, and the old one is as it was.
  bool Replace();
  // The new file's descriptor, which holds its lock, once it has replaced the old
  // file; it is the caller's from now on.
  TFileHandle TakeHandle() { return std::move(NewFile); }

 private:
  TReplacementFile(std::string name, std::string hiddenName, TFileHandle newFile, bool named);
  bool LinkIn();

  std::string Name;        // the old file's name, which the new file takes
  std::string HiddenName;  // the name the new file has before the rename
  TFileHandle NewFile;
  bool Named;  // the new file has the hidden name, and is to be removed through it
};

}  // namespace iniedit
