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

// Writes bytes to descriptor, continuing after short writes, and tells whether
// all of them went. A short write is what a full disk or an interrupted write to
// a pipe gives: dropping the rest there would lose text that no failure reports,
// so the rest is written, and the write that fails sets PendingIoResult.
bool HandedOver(int32_t descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      PendingIoResult = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Flushes channel and tells whether the write succeeded.
bool Flushed(TextChannel& channel) {
  if (channel.ChannelMode != TChannelMode::Output || channel.FillCount == 0) return true;
  const uint32_t count = channel.FillCount;
  channel.FillCount = 0;
  return HandedOver(channel.Descriptor, std::string_view(channel.Buffer, count));
}
}  // namespace

void WriteText(TextChannel& channel, std::string_view text) {
  OpenForOutput(channel);
  if (text.size() >= ChannelBufferSize) {
    if (Flushed(channel)) HandedOver(channel.Descriptor, text);
    return;
  }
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
