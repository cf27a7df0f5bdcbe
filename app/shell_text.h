// Texts for a POSIX shell to read: the names it takes for variables, and values
// quoted so that it reads back their exact bytes, as --get --format=sh prints
// them for eval.
#pragma once

#include <string>
#include <string_view>

namespace iniedit {

// Whether text is a name the shell can assign to: a letter or "_", then letters,
// digits and "_", all of the portable character set.
bool IsShellName(std::string_view text);

// text in single quotes, inside which the shell takes every byte as it is but
// "'", which ends them: each "'" is written as "'\''" (end the quotes, a quoted
// "'", open them again).
std::string ShellQuoted(std::string_view text);

}  // namespace iniedit
