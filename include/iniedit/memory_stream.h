// TMemoryStream: a stream held in memory, a growable byte buffer with a size and a
// position. It offers the stream operations of iniedit/stream.h with the semantics of
// a regular file (a write overwrites at the position and extends the content; the
// position may lie past the end, and a write there first fills the gap with zero
// bytes), plus direct access to its bytes for callers that work on them in place.
//
// Calling sequence: construct empty; write, seek, read or resize in any order;
// Bytes() and SpanAtPosition() to look at, change or fill the content without
// copying it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "iniedit/stream.h"

namespace iniedit {

class TMemoryStream : public TStream {
 public:
  // The most bytes a memory stream holds, 2^31 - 1: every size and position within
  // the content then fits the 32-bit counts of the stream operations.
  static constexpr int64_t MaxSize = INT32_MAX;

  // An empty stream at position 0.
  TMemoryStream() = default;

  using TStream::Seek;
  using TStream::SetStreamSize;
  // Cuts or extends the content to size bytes; added bytes are 0. The position is
  // not moved, so it may lie past the new end. Throws EStreamError "Error setting
  // stream size" when size is negative or above MaxSize; the content is then
  // unchanged. A failure to obtain memory passes as std::bad_alloc.
  void SetStreamSize(int64_t size) override;
  // Copies up to count bytes from the position and moves past them; 0 when count is
  // not positive or the position is at or past the end.
  int32_t ReadUpTo(void* buffer, int32_t count) override;
  // Stores count bytes at the position, overwriting and extending the content as
  // needed, and moves past them; returns count. Returns 0 and stores nothing when
  // count is not positive or the content would grow beyond MaxSize. A failure to
  // obtain memory passes as std::bad_alloc.
  int32_t WriteUpTo(const void* buffer, int32_t count) override;
  // Moves to any position from 0 up, past the end too. Returns -1 and leaves the
  // position when the target is negative or not representable, or the origin is
  // not one of SeekOrigin's.
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

  // The count bytes from the position on, for the caller to fill in place. The
  // content is first extended to reach them, as a write there would extend it
  // (zero bytes), unless count is 0; the position is not moved. The span is valid
  // as Bytes() is.
  // Throws EStreamError "Error setting stream size" when count is negative or the
  // content would grow beyond MaxSize; the content is then unchanged.
  std::span<char> SpanAtPosition(int64_t count);

  // The content, all StreamSize() bytes. The view is valid until the next change of
  // size (SetStreamSize, or a write past the end); writing through the mutable one
  // changes the content in place and leaves the position alone.
  std::span<const char> Bytes() const { return Content; }
  std::span<char> Bytes() { return Content; }

 private:
  // Whether count bytes stored at the position stay within MaxSize; written so that
  // a position far past the end cannot overflow.
  bool CanReach(int64_t count) const { return Position <= MaxSize - count; }
  // Extends the content with zero bytes so that it reaches position + count.
  // Requires: 0 <= count and CanReach(count).
  void ExtendToReach(int64_t count);

  std::vector<char> Content;
  int64_t Position = 0;  // from 0 up; may exceed the size
};

}  // namespace iniedit
