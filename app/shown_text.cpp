/*
 * Asks isatty about the channel's own descriptor on every call and passes the filtered parts on to
 * WriteText.
 */
#include "app/shown_text.h"

#include <unistd.h>

namespace iniedit {

bool IsTerminal(int32_t descriptor) { return isatty(descriptor) == 1; }

void WriteShown(TextChannel& channel, std::string_view text) {
  AppendShown(text, IsTerminal(channel.Descriptor),
              [&channel](std::string_view part) { WriteText(channel, part); });
}

}  // namespace iniedit
