// TNewFile: a file that a save writes beside the name it is meant for, and that
// takes that name only once it is whole and flushed to the disk, so that the name
// never stands for part of a text, and keeps it through a power cut.
//
// Make opens it in the name's directory: unnamed (O_TMPFILE) where the file system
// allows, so that a process killed while writing it leaves nothing behind;
// otherwise under a hidden name made fresh for each file, ".NAME.iniedit-" and ten
// random letters and digits, created exclusively, so that nothing another user puts
// in the directory can stand in its way or take its place. (A NAME too long for
// that is cut and given a hash of itself, so that every name that the system
// accepts has hidden names.) An unnamed file gets such a name too, for the instant
// before Replace renames it. The maker holds the file's exclusive flock(2) lock
// from the start, and the file that it is to replace, or whose bytes it keeps,
// gets a mark naming it before it has a name (files/leftover_mark.h): that is how
// the next run finds, and removes, what a killed run left.
// All of it goes through the directory's descriptor (files/file_names.h).
//
// Calling sequence: Make; write through Handle; Replace or Link, then TakeHandle;
// or, for a copy kept only while a save lasts, Keep. Released before Replace or
// Link has succeeded, the file is removed, and then the mark.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_handle.h"
#include "files/file_names.h"
#include "files/leftover_mark.h"

namespace iniedit {

class TNewFile {
 public:
  // The file that a hidden name, once given, is marked on, and as what.
  struct TMarking {
    int32_t File = -1;  // none: the hidden name goes unmarked (a file being created)
    TLeftoverMark::TKind Kind = TLeftoverMark::TKind::NewFile;
    int64_t Start = 0;
  };

  // A new empty file for name, with the permission bits mode less the umask,
  // locked. Null when the directory takes no new file (no write permission, no
  // such directory, no space for it: see NoSpace), or, for kept bytes, where it
  // could be made only under a name that cannot be marked; errno tells why.
  // Never throws.
  static std::unique_ptr<TNewFile> Make(TPlace name, mode_t mode, TMarking marking);
  // Removes the file unless it has taken its name, then the mark. Never fails.
  ~TNewFile();
  TNewFile(const TNewFile&) = delete;
  TNewFile& operator=(const TNewFile&) = delete;

  // The file's descriptor, for writing; ownership stays here.
  int32_t Handle() const { return File.Get(); }

  // Flushes the file to the disk (fdatasync), renames it over name, which names the
  // file it replaces, and flushes the directory. Returns false, name untouched, when
  // the file cannot take the name here at all: the rename (or, for an unnamed file,
  // the link that gives it a hidden name first) is refused with EXDEV, EBUSY (a file
  // mounted over name), EPERM or EACCES. Throws EWriteError for any other failure:
  // name untouched when the flush or the rename failed, but already standing for
  // the new file when only the flush of the directory did, so that the new text
  // may not survive a power cut.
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

  // Flushes the file to the disk, gives it a hidden name, marked, and flushes the
  // directory, so that a run killed from now on leaves it where the next run
  // finds it; the file never takes name, and goes when released. False, the file
  // still unnamed, when the name or the mark is refused (no extended attributes),
  // the name could not be removed again (an append-only directory), or a flush
  // fails.
  bool Keep();

  // The file's descriptor, which holds its lock, once it has its name; the caller's
  // from now on.
  TFileHandle TakeHandle() { return std::move(File); }

  // Whether entry, a name in a directory, is one of the hidden names beside base.
  static bool IsHiddenNameOf(std::string_view entry, const std::string& base);

 private:
  TNewFile(TPlace place, std::string hiddenName, TFileHandle file, TMarking marking);
  // Gives the unnamed file a fresh hidden name, marking it first. False when that
  // is refused as Replace's rename would be; throws EWriteError as Replace does.
  bool NameHidden();
  // Gives the file a fresh hidden name through give, which returns whether the
  // name it is given is the file's now, and otherwise leaves errno; marks it
  // first, and tries new names while the one tried is taken. False, errno telling
  // why, when it has none; also, for kept bytes, when the mark is refused.
  bool GiveHiddenName(const std::function<bool(const std::string&)>& give);
  // Gives the unnamed file the name in the directory; whether it has it now.
  bool LinkAs(const std::string& name) const;

  TPlace Place;            // the name the file is meant for
  std::string HiddenName;  // its name in Place's directory until then; empty while
                           // it is unnamed, and once it has taken the name
  TFileHandle File;
  TMarking Marking;
  bool Marked = false;  // Marking.File has a mark that names HiddenName
};

// Whether a refusal means that the file system is full, or the caller's quota
// used up: a failed save, never a reason to save some other way.
bool NoSpace(int error);

}  // namespace iniedit
