// Test support: lets a run of the binary meet a file system without unnamed files
// (O_TMPFILE), as on NFS, so that its saves must make their new files under a name.
#pragma once

// For TRunOptions::BeforeExec: from the exec on, every openat(2) that asks for an
// unnamed file fails with EOPNOTSUPP, as such a file system refuses it; all other
// calls go through. A seccomp filter does it, which the process keeps across the
// exec and hands to its children. Makes only async-signal-safe calls.
void RefuseUnnamedFiles();
