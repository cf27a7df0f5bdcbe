// The symbolic links at the end of a path, followed by hand before the file is
// opened, so that each can be judged first: a link in a sticky directory that
// anyone may write (such as /tmp) is followed only when it belongs to the caller
// (the effective user) or to the directory's owner. Anyone else may have planted
// it there to point a privileged run at a file of their choosing, to be read and
// rewritten. The kernel applies the same rule when fs.protected_symlinks is set,
// which is not so on every machine. Links met in the directories of the path are
// left to the kernel: only the links at its end are judged here. The same rule
// (TrustedEntry) judges a FIFO or a device found at the end, and a regular file
// found there for editing.
//
// Calling sequence: FollowFinalLinks; then open the name it gives with O_NOFOLLOW
// (unless KernelLink says that it is a link the kernel resolves itself), so that a
// link put there since is refused by the open instead of followed.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace iniedit {

// The name that path comes to once the links at its end are followed (path itself
// when it names no link; the name of a missing target for a dangling link). A
// relative target is taken from its link's directory. A link that the kernel
// resolves itself, whose text names nothing, ends the walk and is given back as
// it is (see KernelLink). Nothing when a link may not be followed by the rule
// above (errno 0), or when more than 40 links follow one another (errno ELOOP).
// Never throws for the file
// system's sake; a name that cannot be examined is given back as it is, for the
// open to fail on.
std::optional<std::string> FollowFinalLinks(const std::string& path);

// Whether name is a symbolic link that the kernel follows by itself rather than by
// its text: a /proc/PID/fd entry of a pipe, a socket or a deleted file, whose
// text ("pipe:[4711]") names nothing, while the kernel reaches the object through
// it. Only the kernel makes such links, so one cannot be planted.
bool KernelLink(const std::string& name);

// Whether the object at name, owned by owner, may be used by the rule above: it is
// outside a sticky directory that anyone may write, or it belongs to the caller or
// to that directory's owner. A directory that cannot be examined refuses it.
bool TrustedEntry(const std::string& name, uid_t owner);

}  // namespace iniedit
