// TNewFile: a file that a save writes beside the name it is meant for, and that
// takes that name only once it is whole and flushed to the disk, so that the name
// never stands for part of a text, and keeps it through a power cut.
//
// Make opens it in the name's directory: unnamed (O_TMPFILE) where the file system
// allows, so that a process killed while writing it leaves nothing behind;
// otherwise under a hidden name made fresh for each file, ".NAME.iniedit-" and ten
// random letters and digits, created exclusively, so that nothing another user puts
// in the directory can stand in its way or take its place. An unnamed file gets
// such a name too, for the instant before Replace renames it. The maker holds the
// file's exclusive flock(2) lock from the start: a file under a hidden name whose
// lock is free is what a killed run left, and RemoveLeftovers removes it.
//
// Calling sequence: Make; write through Handle; Replace or Link; TakeHandle.
// Released before Replace or Link has succeeded, the file is removed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "files/file_handle.h"

namespace iniedit {

class TNewFile {
 public:
  // A new empty file for name, with the permission bits mode less the umask, locked.
  // Null when the directory takes no new file (no write permission, no such
  // directory; without unnamed files, a name too long to hide a name beside it);
  // errno tells why. Throws EWriteError when the file system has no space (or the
  // caller no quota) for it: a full disk is a failed save, not a reason to save
  // some other way.
  static std::unique_ptr<TNewFile> Make(const std::string& name, mode_t mode);
  // Removes the file unless it has taken its name. Never fails.
  ~TNewFile();
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  // The file's descriptor, for writing; ownership stays here.
  int32_t Handle() const { return File.Get(); }

  // Flushes the file to the disk (fdatasync), renames it over name, which names the
  // file it replaces, and flushes the directory. Returns false, name untouched, when
  // the file cannot take the name here at all: the rename (or, for an unnamed file,
  // the link that gives it a hidden name first) is refused with EXDEV, EBUSY (a file
  // mounted over name), EPERM or EACCES, or the name is too long to hide a name
  // beside it. Throws EWriteError for any other failure: name untouched when the
  // flush or the rename failed, but already standing for the new file when only the
  // flush of the directory did, so that the new text may not survive a power cut.
  bool Replace();

  enum class TLinked {
    Linked,  // name stands for the file now
    Taken,   // something has the name already (another run's file): it is untouched
    Refused  // the directory refused the name; errno tells why
  };
  // Flushes the file to the disk, gives it name where nothing has that name yet,
  // never replacing anything, and flushes the directory. Throws EWriteError as
  // Replace does, and when the directory has no space left for the name.
  TLinked Link();

  // The file's descriptor, which holds its lock, once it has its name; the caller's
  // from now on.
  TFileHandle TakeHandle() { return std::move(File); }

  // Removes what runs that were killed while saving the file at name left beside it:
  // files under its hidden names that belong to the caller (the effective user), are
  // regular files, and whose lock is free, or that are a second name of the file at
  // name itself. Requires: the caller holds the lock of the file at name, so that no
  // save of its own is under way. Never fails: whatever cannot be examined stays.
  static void RemoveLeftovers(const std::string& name);

 private:
  TNewFile(std::string name, std::string hiddenName, TFileHandle file);
  // Gives the unnamed file a fresh hidden name. False when that is refused as
  // Replace's rename would be; throws EWriteError as Replace does.
  bool NameHidden();

  std::string Name;        // the name the file is meant for
  std::string HiddenName;  // its name until then; empty while it is unnamed
  TFileHandle File;
};

}  // namespace iniedit
