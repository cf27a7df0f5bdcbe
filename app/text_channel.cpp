#include "app/text_channel.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace iniedit {

TextChannel OutputChannel(1);
TextChannel ErrorChannel(2);
int32_t PendingIoResult = 0;

namespace {
void OpenForOutput(TextChannel& channel) {
  if (channel.ChannelMode == TChannelMode::Output) return;
  channel.ChannelMode = TChannelMode::Output;
  channel.FillCount = 0;
}

// Flushes channel and tells whether the write succeeded.
bool Flushed(TextChannel& channel) {
  if (channel.ChannelMode != TChannelMode::Output || channel.FillCount == 0) return true;
  const ssize_t written = write(channel.Descriptor, channel.Buffer, channel.FillCount);
  channel.FillCount = 0;
  if (written >= 0) return true;
  PendingIoResult = errno;
  return false;
}
}  // namespace

void WriteText(TextChannel& channel, std::string_view text) {
  OpenForOutput(channel);
  while (!text.empty()) {
    const size_t room = ChannelBufferSize - channel.FillCount;
    const size_t taken = std::min(room, text.size());
    std::memcpy(channel.Buffer + channel.FillCount, text.data(), taken);
    channel.FillCount += static_cast<uint32_t>(taken);
    text.remove_prefix(taken);
    if (channel.FillCount == ChannelBufferSize && !Flushed(channel)) return;
  }
}

void WriteLineEnd(TextChannel& channel) {
  WriteText(channel, "\n");
  FlushChannel(channel);
}

void FlushChannel(TextChannel& channel) { Flushed(channel); }

void CloseChannel(TextChannel& channel) {
  FlushChannel(channel);
  channel.ChannelMode = TChannelMode::Closed;
}

}  // namespace iniedit
