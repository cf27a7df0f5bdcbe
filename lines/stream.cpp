/*
 * Builds exact transfers and the position and size queries on a stream's basic reads, writes and
 * seeks, and supplies those basics for a file handle.
 */
#include "lines/stream.h"

#include "lines/stream_errors.h"

int64_t TStream::StreamPosition() { return Seek(0, SeekOrigin::FromCurrent); }

int64_t TStream::StreamSize() {
  // The size is found by seeking to the end, so the position is noted first and restored
  // afterwards.
  const int64_t position = Seek(0, SeekOrigin::FromCurrent);
  const int64_t size = Seek(0, SeekOrigin::FromEnd);
  Seek(position, SeekOrigin::FromBeginning);
  return size;
}

void TStream::ReadExactly(void* buffer, int32_t count) {
  if (count == 0) return;
  if (ReadUpTo(buffer, count) != count) throw EReadError();
}

void TStream::WriteExactly(const void* buffer, int32_t count) {
  if (count == 0) return;
  if (WriteUpTo(buffer, count) != count) throw EWriteError();
}

int32_t THandleStream::ReadUpTo(void* buffer, int32_t count) {
  const int32_t got = FileHandleRead(Handle, buffer, count);
  // A failed call counts as 0 bytes, which ReadExactly then reports as a read error.
  return got < 0 ? 0 : got;
}

int32_t THandleStream::WriteUpTo(const void* buffer, int32_t count) {
  const int32_t stored = FileHandleWrite(Handle, buffer, count);
  return stored < 0 ? 0 : stored;
}

int64_t THandleStream::Seek(int64_t offset, SeekOrigin origin) {
  return FileHandleSeek(Handle, offset, origin);
}
