// TChannelStream: a text channel seen as a stream that can only be written, so that
// what the library writes to a TStream (a document's text) reaches standard output
// through the channel, like every other line of the command.
//
// A write hands its bytes to the channel and counts them all as stored: a failed
// write raises nothing here and waits, like any channel write, for CheckOutput
// (app/output_check.h), which the caller runs once the writing is done.
#pragma once

#include <cstdint>

#include "app/text_channel.h"
#include "iniedit/stream.h"

namespace iniedit {

class TChannelStream : public TStream {
 public:
  // Writes to channel, which stays the caller's.
  explicit TChannelStream(TextChannel& channel) : Channel(channel) {}
  TChannelStream(const TChannelStream&) = delete;
  TChannelStream& operator=(const TChannelStream&) = delete;

  using TStream::Seek;
  using TStream::SetStreamSize;
  // A channel has no size: throws EStreamError "Error setting stream size".
  void SetStreamSize(int64_t size) override;
  // Nothing can be read: returns 0.
  int32_t ReadUpTo(void* buffer, int32_t count) override;
  // Appends count bytes to the channel (WriteText); returns count.
  int32_t WriteUpTo(const void* buffer, int32_t count) override;
  // A channel has no position: returns -1.
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

 private:
  TextChannel& Channel;
};

}  // namespace iniedit
