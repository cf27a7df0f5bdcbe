// Who holds the flock(2) lock of a file, for telling the user whom a run waited
// for. The kernel lists the flock locks in /proc/locks with the process that took
// each one, and the device and inode of its file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>

namespace iniedit {

// The process that took a flock lock on the file of status, as /proc/locks lists
// it (for a lock handed down to a child, the parent that took it); none when the
// list cannot be read or names none. Never throws for the file system's sake.
std::optional<pid_t> LockHolder(const struct stat& status);

}  // namespace iniedit
