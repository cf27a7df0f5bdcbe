// Carrying a file's attributes over to the file that replaces it: what a new
// file would otherwise not have, so that replacing a file changes nothing about
// it but its content. A descriptor-level function: it never throws, and reports a
// refusal by returning false.
#pragma once

#include <cstdint>

namespace iniedit {

// Gives the file open on to the owner, group, permission bits (set-user-ID,
// set-group-ID and sticky included) and exactly the extended attributes, with
// their values, of the file open on from: ACLs, the security label, file
// capabilities and user attributes all are extended attributes; an attribute
// that to has and from does not is removed. The inode flags that chattr(1) sets
// (no dump, no access time, synchronous, compression, no copy on write) go over
// too. Returns false when any of that is refused (a caller that is not root
// giving away a file, an attribute or flag it may not set); to is then partly
// changed, and only fit to be thrown away.
// Requires: to is empty.
bool CarryOverAttributes(int32_t from, int32_t to);

}  // namespace iniedit
