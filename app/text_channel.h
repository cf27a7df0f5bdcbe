// The console text channel: a buffered text stream over a descriptor. The command
// writes its message lines and its data to OutputChannel (descriptor 1), and a few
// messages to ErrorChannel (descriptor 2).
//
// A channel opens for output on its first write; nothing is opened, it simply
// starts to collect. Text collects in a 128-byte buffer, which is handed to the
// operating system in one write call when it fills and at every line end, so a
// message line of up to 127 bytes and its line feed cost one call. A piece of text
// at least as large as the buffer (a document's text, in chunks) is handed over
// as it is, after what waits, so
// that a large text costs a few write calls rather than one per 128 bytes. A
// short write is continued with the rest. A failed write raises nothing: its error
// number waits in PendingIoResult until CheckOutput (app/output_check.h) turns it
// into a failure, and the bytes of that write are lost.
#pragma once

#include <cstdint>
#include <string_view>

namespace iniedit {

constexpr uint32_t ChannelBufferSize = 128;

enum class TChannelMode { Closed, Output };

struct TextChannel {
  explicit TextChannel(int32_t descriptor) : Descriptor(descriptor) {}
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;

  const int32_t Descriptor;  // written to, never closed
  TChannelMode ChannelMode = TChannelMode::Closed;
  uint32_t FillCount = 0;          // bytes waiting in Buffer
  char Buffer[ChannelBufferSize];  // written but not yet handed to the operating system
};

// Standard output.
extern TextChannel OutputChannel;
// Standard error, for the messages of the forms whose standard output carries only
// data. They are whole lines, so nothing is left waiting on it at the end.
extern TextChannel ErrorChannel;

// 0 when no output failure is waiting; otherwise the errno of the last failed write
// of a channel. A later failure replaces it; a later success leaves it.
extern int32_t PendingIoResult;

// Appends text to channel, handing the buffer over whenever it fills, and a large
// text directly. When such a hand-over fails, the rest of text is dropped.
void WriteText(TextChannel& channel, std::string_view text);
// Appends a line feed, then flushes.
void WriteLineEnd(TextChannel& channel);
// Hands the waiting bytes to the operating system in one write call. Does nothing
// when none wait or the channel is not open.
void FlushChannel(TextChannel& channel);
// Flushes channel and marks it closed; the descriptor stays open.
void CloseChannel(TextChannel& channel);

}  // namespace iniedit
