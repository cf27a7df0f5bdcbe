// The new file that a save writes beside the file it replaces and then renames over
// it (files/new_file.h), so that the name stands for the whole old text or the
// whole new text at every moment, and a reader never sees a mix of the two.
//
// BeginReplacement makes the new file and gives it all that replacing could lose:
// owner and group, permission bits, and every extended attribute (ACLs and the
// security label are extended attributes). Where any of that is refused, there is
// no new file and the caller rewrites the old one in place instead. The caller
// writes the text through the new file's Handle, and Replace flushes it and renames
// it over the old name.
//
// Calling sequence: BeginReplacement; write; TNewFile::Replace; TakeHandle.
// Released before Replace has succeeded, the new file is removed and the old one is
// as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files/new_file.h"

namespace iniedit {

// The new file for the regular file at name, which must be the file open on held,
// with held's owner, group, permission bits and extended attributes; it is empty
// and locked. Null when replacing would lose something or is refused: held has
// other hard links, name is no longer the file held, its directory takes no new
// file or is append-only, a file is mounted over name, or an attribute cannot be
// given to the new file (not the caller's file, a label it may not set): all of
// it known before any text is written. The file open on held is marked with the
// new file's hidden name while it has one (files/leftover_mark.h).
// Throws EWriteError when the file system has no space (or the caller no quota)
// for a new file: a full disk is a failed save, not a reason to write in place.
std::unique_ptr<TNewFile> BeginReplacement(const std::string& name, int32_t held);

}  // namespace iniedit
