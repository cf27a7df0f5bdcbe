// Descriptor-level file functions: thin layers over the POSIX calls. None of them
// raises; each reports failure by returning -1 (PathExists: false), errno telling
// why. The streams in iniedit/stream.h are built on them and raise instead,
// including the failure of a signal that interrupted the call
// (files/interrupt_check.h).
//
// Sizes and offsets cross the operating-system boundary as 32-bit signed values,
// as with the non-large-file calls: a regular file of 2^31 bytes or more is refused
// at opening, a seek passes only the low 32 bits of its offset, and a count below 0
// is refused.
#pragma once

#include <cstdint>
#include <string>

#include "iniedit/stream.h"  // SeekOrigin, MaxFileSize

namespace iniedit {

// True when the path names an existing object of any kind (links followed),
// judged with the effective user and group IDs. Never fails: any refusal, and the
// empty path, give false.
bool PathExists(const std::string& path);

// Opens an existing file. Bits 0-1 of mode choose read only (0), write only (1)
// or read and write (2); 3 is invalid. Other bits are ignored, and no lock is
// taken. The open never waits for the other end of a FIFO (OpenWithoutBlocking):
// read from one without a writer, the descriptor is at its end at once, and one
// opened for writing only without a reader is refused (errno ENXIO). Reads and
// writes through the descriptor wait as usual. Returns the new descriptor, or -1:
// when the path does not exist for the real user (no open is tried then), for
// access 3, when open(2) refuses, and for a regular file of more than MaxFileSize
// bytes (closed again, errno EOVERFLOW).
int32_t FileHandleOpen(const std::string& path, uint16_t mode);

// One open(2) of an existing path with flags and O_NONBLOCK, which the descriptor
// keeps, so that neither a FIFO without its other end nor a device waiting for a
// carrier holds the open up. Where O_NONBLOCK turns another process's lease on a
// regular file into a refusal (EWOULDBLOCK) instead of a break of the lease, the
// file is opened again without it, waiting for the holder to let go as any other
// program's open would. Returns the descriptor, or -1.
int32_t OpenWithoutBlocking(const std::string& path, int flags);

// Makes reads and writes through handle wait again, after an open that must not
// wait (OpenWithoutBlocking): a FIFO is then read until its writers are done.
// Returns 0, or -1 when fcntl(2) refuses; the descriptor stays open either way.
int32_t WaitAgain(int32_t handle);

// Creates the file, or truncates an existing one, opened for reading and writing;
// a new file gets rights less the umask, an existing one keeps its inode, owner
// and permission bits. Links are followed. A FIFO is opened for writing only when
// it has a reader, and otherwise for reading and writing without ever waiting: a
// write of more than the pipe holds then fails (errno EAGAIN) rather than hangs.
// Returns the descriptor, or -1; a regular file of more than MaxFileSize bytes is
// then left untouched (errno EOVERFLOW).
int32_t FileHandleCreate(const std::string& path, uint32_t rights);

// One read(2) or write(2): bytes transferred, 0 at the end of the file, or -1
// (also for a count below 0, with errno EINVAL).
int32_t FileHandleRead(int32_t handle, void* buffer, int32_t count);
int32_t FileHandleWrite(int32_t handle, const void* buffer, int32_t count);
// One lseek(2) with the low 32 bits of offset taken as a signed value. Returns the
// new position, or -1; a position past MaxFileSize also gives -1 (errno
// EOVERFLOW), the descriptor's offset having moved there all the same.
int64_t FileHandleSeek(int32_t handle, int64_t offset, SeekOrigin origin);
// One close(2); its result.
int32_t FileHandleClose(int32_t handle);

}  // namespace iniedit
