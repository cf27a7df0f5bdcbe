// The content is a std::vector, which grows geometrically, so a run of appending
// writes costs amortised linear time. The position is kept apart from the size and
// is allowed past the end, as a file offset is: only a write there grows the
// content, padding the gap with zero bytes.
#include "iniedit/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "iniedit/stream_errors.h"

namespace iniedit {

void TMemoryStream::SetStreamSize(int64_t size) {
  if (size < 0 || size > MaxSize) throw SizeRefused();
  Content.resize(static_cast<size_t>(size));
}

int32_t TMemoryStream::ReadUpTo(void* buffer, int32_t count) {
  const auto size = static_cast<int64_t>(Content.size());
  if (count <= 0 || Position >= size) return 0;
  const auto got = static_cast<int32_t>(std::min<int64_t>(count, size - Position));
  std::memcpy(buffer, Content.data() + Position, static_cast<size_t>(got));
  Position += got;
  return got;
}

int32_t TMemoryStream::WriteUpTo(const void* buffer, int32_t count) {
  if (count <= 0 || !CanReach(count)) return 0;
  ExtendToReach(count);
  std::memcpy(Content.data() + Position, buffer, static_cast<size_t>(count));
  Position += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case SeekOrigin::FromBeginning:
      break;
    case SeekOrigin::FromCurrent:
      base = Position;
      break;
    case SeekOrigin::FromEnd:
      base = static_cast<int64_t>(Content.size());
      break;
    default:
      return -1;
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target) || target < 0) return -1;
  Position = target;
  return Position;
}

std::span<char> TMemoryStream::SpanAtPosition(int64_t count) {
  if (count < 0 || !CanReach(count)) throw SizeRefused();
  // Nothing to fill: a position past the end must not grow the content.
  if (count == 0) return {};
  ExtendToReach(count);
  return Bytes().subspan(static_cast<size_t>(Position), static_cast<size_t>(count));
}

void TMemoryStream::ExtendToReach(int64_t count) {
  const int64_t end = Position + count;
  if (end > static_cast<int64_t>(Content.size())) Content.resize(static_cast<size_t>(end));
}

}  // namespace iniedit
