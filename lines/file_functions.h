// Descriptor-level file functions: thin layers over the POSIX calls. None of them
// raises; each reports failure by returning -1 (PathExists: false). The streams in
// lines/stream.h are built on them and raise instead. The one exception: when a
// signal interrupts FileHandleOpen or FileHandleRead, the interrupt check
// (lines/interrupt_check.h) may raise that signal's failure. Writes never run it, so
// no save is cut short by a raise.
#pragma once

#include <cstdint>
#include <string>

// The origins of a seek, as lseek(2) numbers them.
enum class SeekOrigin : int { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

// True when the path names an existing object of any kind (links followed),
// judged with the effective user and group IDs. Never fails: any refusal, and the
// empty path, give false.
bool PathExists(const std::string& path);

// Opens an existing file. Bits 0-1 of mode choose read only (0), write only (1)
// or read and write (2); 3 is invalid. Other bits are ignored. Returns the new
// descriptor, or -1 (also when the path does not exist for the real user).
int32_t FileHandleOpen(const std::string& path, uint16_t mode);

// Creates the file, or truncates an existing one, opened for reading and writing;
// a new file gets rights less the umask. Returns the descriptor, or -1.
int32_t FileHandleCreate(const std::string& path, uint32_t rights);

// One read(2), write(2), lseek(2) or close(2); -1 on failure.
int32_t FileHandleRead(int32_t handle, void* buffer, int32_t count);
int32_t FileHandleWrite(int32_t handle, const void* buffer, int32_t count);
int64_t FileHandleSeek(int32_t handle, int64_t offset, SeekOrigin origin);
int32_t FileHandleClose(int32_t handle);
