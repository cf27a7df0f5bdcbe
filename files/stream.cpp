#include "iniedit/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_functions.h"
#include "files/interrupt_check.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
// A read that came up short because a signal interrupted it raises the failure that
// the signal stands for (files/interrupt_check.h); any other, EReadError.
[[noreturn]] void ThrowReadError() {
  CheckInterruptedCall();
  throw EReadError(TReason::OfError(errno));
}

// The bytes of a stream without a size (a pipe, a terminal), read until its end.
// ReadUpTo gives 0 both at the end and for a failed read; only a failure sets
// errno, so a failed read (or one a signal cut short) is not taken for the end.
// The same limit holds as for a file: a stream that never ends fails with
// EReadError once it has given more than MaxFileSize bytes.
std::string ReadToEnd(TStream& stream) {
  constexpr int32_t ChunkBytes = 64 * 1024;
  std::string bytes;
  for (;;) {
    const size_t done = bytes.size();
    bytes.resize(done + ChunkBytes);
    errno = 0;
    const int32_t got = stream.ReadUpTo(bytes.data() + done, ChunkBytes);
    bytes.resize(done + static_cast<size_t>(got));
    if (got == 0 && errno != 0) ThrowReadError();
    if (got == 0) return bytes;
    if (bytes.size() > static_cast<size_t>(MaxFileSize)) throw EReadError(TReason::OfError(EFBIG));
  }
}
}  // namespace

void TStream::SetStreamSize(int32_t size) { SetStreamSize(static_cast<int64_t>(size)); }

int32_t TStream::Seek(int32_t offset, uint16_t origin) {
  return static_cast<int32_t>(Seek(static_cast<int64_t>(offset), static_cast<SeekOrigin>(origin)));
}

int64_t TStream::StreamPosition() { return Seek(0, SeekOrigin::FromCurrent); }

int64_t TStream::StreamSize() {
  const int64_t position = Seek(0, SeekOrigin::FromCurrent);
  const int64_t size = Seek(0, SeekOrigin::FromEnd);
  Seek(position, SeekOrigin::FromBeginning);
  return size;
}

void TStream::ReadExactly(void* buffer, int32_t count) {
  // Several requests: one read(2) hands over at most 0x7ffff000 bytes, and a pipe
  // what its writer has written so far.
  char* const bytes = static_cast<char*>(buffer);
  int32_t done = 0;
  while (done != count) {
    // Only a failed read sets errno: a stream that ends early has no reason to give.
    errno = 0;
    const int32_t got = ReadUpTo(bytes + done, count - done);
    if (got <= 0) ThrowReadError();
    done += got;
  }
}

void TStream::WriteExactly(const void* buffer, int32_t count) {
  if (count == 0) return;
  errno = 0;
  if (WriteUpTo(buffer, count) != count) throw EWriteError(TReason::OfError(errno));
}

void THandleStream::SetStreamSize(int64_t size) {
  if (ftruncate(Handle, static_cast<off_t>(size)) != 0) throw SizeRefused();
}

int32_t THandleStream::ReadUpTo(void* buffer, int32_t count) {
  const int32_t got = FileHandleRead(Handle, buffer, count);
  return got < 0 ? 0 : got;
}

int32_t THandleStream::WriteUpTo(const void* buffer, int32_t count) {
  const int32_t stored = FileHandleWrite(Handle, buffer, count);
  return stored < 0 ? 0 : stored;
}

int64_t THandleStream::Seek(int64_t offset, SeekOrigin origin) {
  return FileHandleSeek(Handle, offset, origin);
}

std::string ReadRestOfStream(TStream& stream) {
  const int64_t size = stream.StreamSize();
  if (size < 0) return ReadToEnd(stream);
  const int64_t count = std::max<int64_t>(size - stream.StreamPosition(), 0);
  std::string bytes(static_cast<size_t>(count), '\0');
  stream.ReadExactly(bytes.data(), static_cast<int32_t>(count));
  return bytes;
}

}  // namespace iniedit
