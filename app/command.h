// The command: iniedit FILE SECTION [KEY [VALUE]]. It makes one change to one INI
// file per run (sets KEY to VALUE in SECTION, or removes SECTION when KEY is empty
// or absent) and writes the file back.
//
// Its own messages are single lines on standard output; a failure it does not
// catch is left to the run-time frame's report.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace iniedit {

// Exit statuses of the command's own messages.
constexpr int32_t UsageExitStatus = 2;  // the arguments were refused
constexpr int32_t OpenExitStatus = 1;   // the file could not be loaded
constexpr int32_t LockExitStatus = 1;   // another process kept the file locked

// A refusal of the arguments: the message line to print and the exit status.
struct TRefusal {
  std::string_view Message;
  int32_t Status;
};

// Checks the arguments before any file is touched, in this order: an empty path,
// an empty section, then arguments whose written line would not read back as what
// was asked (line breaks in the section, key or value; a key holding "=" or
// starting a comment; a key and value that would read as a section header). Key
// and value are checked only when the key is not empty. Returns the first refusal,
// or none.
std::optional<TRefusal> CheckArguments(std::string_view path, std::string_view section,
                                       std::string_view key, std::string_view value);

// Runs the command with the process's arguments and ends the process. Failures out
// of the change and the write-back are not caught here.
[[noreturn]] void RunCommand();

}  // namespace iniedit
