/*
 * Passes stream writes on as channel text and answers the other operations with fixed results or
 * an exception.
 */
#include "app/channel_stream.h"

#include <string_view>

#include "iniedit/stream_errors.h"

namespace iniedit {

void TChannelStream::SetStreamSize(int64_t) { throw SizeRefused(); }

int32_t TChannelStream::ReadUpTo(void*, int32_t) { return 0; }

int32_t TChannelStream::WriteUpTo(const void* buffer, int32_t count) {
  // The view's length comes from count, so a zero byte in buffer does not end the text.
  WriteText(Channel, std::string_view(static_cast<const char*>(buffer), count));
  return count;
}

int64_t TChannelStream::Seek(int64_t, SeekOrigin) { return -1; }

}  // namespace iniedit
