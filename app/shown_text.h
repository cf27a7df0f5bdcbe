// How names and paths appear in messages. Where a message goes to a terminal, each
// control character of a name (a byte below 0x20, or 0x7F) is shown as "?", as ls
// shows file names, so that a crafted name cannot move the cursor, recolour the
// screen or forge a line of its own; to a pipe or a file every byte stays as it
// is, for the scripts that read the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/text_channel.h"

namespace iniedit {

// Whether descriptor is a terminal (anything that cannot be asked is not).
bool IsTerminal(int32_t descriptor);

// Hands text to append, in order and in parts, as it is shown: on a terminal
// (toTerminal), with its control characters as "?". Allocates nothing, so that
// reports composed where the heap is exhausted can use it.
template <typename TAppend>
void AppendShown(std::string_view text, bool toTerminal, TAppend&& append) {
  size_t start = 0;
  for (size_t i = 0; toTerminal && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      append(text.substr(start, i - start));
      append(std::string_view("?"));
      start = i + 1;
    }
  }
  append(text.substr(start));
}

// Writes text to channel (WriteText) as it is shown on the channel's descriptor.
void WriteShown(TextChannel& channel, std::string_view text);

}  // namespace iniedit
