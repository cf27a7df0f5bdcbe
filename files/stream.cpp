#include "iniedit/stream.h"

#include <unistd.h>

#include "files/file_functions.h"
#include "files/interrupt_check.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
// A read that came up short because a signal interrupted it raises the failure that
// the signal stands for (files/interrupt_check.h); any other, EReadError.
[[noreturn]] void ThrowReadError() {
  CheckInterruptedCall();
  throw EReadError();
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
  if (count == 0) return;
  if (ReadUpTo(buffer, count) != count) ThrowReadError();
}

void TStream::WriteExactly(const void* buffer, int32_t count) {
  if (count == 0) return;
  if (WriteUpTo(buffer, count) != count) throw EWriteError();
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
  int64_t count = stream.StreamSize() - stream.StreamPosition();
  if (count < 0) count = 0;
  std::string bytes(static_cast<size_t>(count), '\0');
  if (stream.ReadUpTo(bytes.data(), static_cast<int32_t>(count)) != count) ThrowReadError();
  return bytes;
}

}  // namespace iniedit
