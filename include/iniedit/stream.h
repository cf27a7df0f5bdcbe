// Byte streams over descriptors. TStream is the abstract stream with a current
// position; THandleStream works on a descriptor it does not own. Streams keep no
// buffer and no position of their own: each read or write is one system call
// (an exact read makes as many as it takes), and the position is the descriptor's
// file offset.
//
// The Up-To operations never raise (a failure counts as 0 bytes); the Exactly
// operations raise EReadError or EWriteError on any shortfall, and a read that a
// signal cut short raises what the process's interrupt check makes of the signal
// (a command's interrupt failure; nothing is installed in a plain library user).
#pragma once

#include <cstdint>
#include <string>

#include "iniedit/object.h"

namespace iniedit {

// The origins of a seek, as lseek(2) numbers them.
enum class SeekOrigin : int { FromBeginning = 0, FromCurrent = 1, FromEnd = 2 };

// The largest regular file that can be opened, and the largest position: 2^31 - 1.
constexpr int64_t MaxFileSize = INT32_MAX;

class TStream : public TObject {
 public:
  // Overridable operations, in the order of the class's table.

  // Sets the size of the stream's content, cutting or extending it. Throws
  // EStreamError when the resize is refused.
  virtual void SetStreamSize(int32_t size);
  virtual void SetStreamSize(int64_t size) = 0;
  // Reads at most count bytes into buffer; returns how many arrived, 0 at the end
  // or on failure. Only that many bytes of buffer are defined afterwards.
  virtual int32_t ReadUpTo(void* buffer, int32_t count) = 0;
  // Writes at most count bytes; returns how many were stored, 0 on failure.
  virtual int32_t WriteUpTo(const void* buffer, int32_t count) = 0;
  // Moves the position; returns the new one, or -1 on failure. The 32-bit form
  // takes the origin as its lseek(2) number and calls the 64-bit one.
  virtual int32_t Seek(int32_t offset, uint16_t origin);
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;

  // The current position, or -1 when the stream cannot seek.
  int64_t StreamPosition();
  // The size in bytes, or -1 when the stream cannot seek. Leaves the position
  // where it was.
  int64_t StreamSize();
  // Reads exactly count bytes, asking again while they come short; a count of 0
  // makes no call. Throws EReadError when the stream ends or fails first (or the
  // interrupt's failure, as above).
  void ReadExactly(void* buffer, int32_t count);
  // Writes exactly count bytes in one request; a count of 0 makes no call.
  // Throws EWriteError when fewer are stored (what was stored stays).
  void WriteExactly(const void* buffer, int32_t count);
};

class THandleStream : public TStream {
 public:
  // Works on handle without taking ownership: destruction does not close it.
  explicit THandleStream(int32_t handle) : Handle(handle) {}

  using TStream::Seek;
  using TStream::SetStreamSize;
  // Cuts or extends the file with ftruncate(2). Throws EStreamError "Error
  // setting stream size" when that is refused.
  void SetStreamSize(int64_t size) override;
  int32_t ReadUpTo(void* buffer, int32_t count) override;
  int32_t WriteUpTo(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

  int32_t GetHandle() const { return Handle; }

 protected:
  int32_t Handle;  // negative when the stream has no file
};

// The bytes from the stream's position to its end. A stream that can tell its size
// is read for that many bytes (EReadError when fewer arrive); one that cannot (a
// pipe) is read until it ends, and fails with EReadError beyond MaxFileSize bytes
// or when a read fails (ReadUpTo gives nothing and sets errno).
std::string ReadRestOfStream(TStream& stream);

}  // namespace iniedit
