// Telling files apart by name and by identity: the directory a name sits in, and
// whether two looks at the file system met the same file. Shared by the code that
// follows links, holds a file and replaces it. Never throws.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace iniedit {

// The directory that holds the object at name: the part before its last "/", "/"
// for a name at the root, "." for a name without a directory.
std::string DirectoryOf(const std::string& name);
// A descriptor open for reading on that directory (closed on exec), for flushing
// it or asking for its flags, or -1 with errno set.
int32_t OpenDirectoryOf(const std::string& name);

// Whether one and other describe the same file (device and inode).
bool SameFile(const struct stat& one, const struct stat& other);

}  // namespace iniedit
