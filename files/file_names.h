// Telling files apart by name and by identity: the directory a name sits in, and
// whether two looks at the file system met the same file. Shared by the code that
// follows links, holds a file and replaces it. Never throws.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "files/file_handle.h"

namespace iniedit {

// The directory that holds the object at name: the part before its last "/", "/"
// for a name at the root, "." for a name without a directory.
std::string DirectoryOf(const std::string& name);

// A name as a save works with it: its directory, open, and the last part of the
// name. Every operation of a save goes through the directory's descriptor
// (openat, linkat, renameat, unlinkat, fsync), so that a name beside a path as
// long as the system accepts is never a longer path, and all of them meet the
// directory where the file was found.
struct TPlace {
  TFileHandle Directory;  // open for reading, or only as a place (O_PATH) where it
                          // may be written and searched but not read; not open when
                          // it cannot be reached at all
  std::string Base;       // the name within it
};
// The place of name; errno tells why when its directory could not be opened.
TPlace PlaceOf(const std::string& name);

// Flushes the directory of place to the disk, so that the names made in it are
// there after a power cut. One that could be opened only as a place cannot be
// flushed itself: then the whole file system that holds the file open on file is.
// False when that fails; a file system that cannot flush a directory (EINVAL) has
// nothing to flush.
bool SyncDirectory(const TPlace& place, int32_t file);

// Whether the directory of place is append-only (chattr +a): a name can be added
// there but never removed again.
bool AppendOnlyDirectory(const TPlace& place);

// Whether one and other describe the same file (device and inode).
bool SameFile(const struct stat& one, const struct stat& other);

}  // namespace iniedit
