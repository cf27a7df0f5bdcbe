// The command: iniedit [OPTIONS] FILE SECTION [KEY [VALUE]]. It makes one change
// to one INI file per run (sets KEY to VALUE in SECTION, or removes SECTION when
// KEY is empty or absent; with --del, removes KEY; with --merge, sets every entry
// of the INI text on standard input, app/fragment.h) and writes the file back;
// with --dry-run it prints the text it would write instead, and with --get it only
// reads (app/query.h). The options are those of app/command_line.h.
//
// Its own messages are single lines on standard output, except where standard
// output carries data; a failure it does not catch is left to the run-time frame's
// report.
#pragma once

#include <optional>
#include <string_view>

#include "app/command_line.h"

namespace iniedit {

// "Error: Ini File name is empty" when path is empty, or none.
std::optional<TRefusal> CheckPath(std::string_view path);

// Checks the arguments before any file is touched, in this order: an empty path,
// an empty section, then names and lines that would not read back as what was
// asked: a line break in the section, blanks (bytes 1 to 32) around it; a line
// break in the key, blanks around it, a line break in the value, a key holding "="
// or starting a comment, a key and value that would read as a section header. Key
// and value are checked only when the key is not empty. Returns the first refusal,
// or none.
// The names and values are those of dialect, whose reader must read them back.
std::optional<TRefusal> CheckArguments(std::string_view path, std::string_view section,
                                       std::string_view key, std::string_view value,
                                       TIniDialect dialect = TIniDialect::Ini);

// Runs the command with the process's arguments and ends the process. Failures out
// of the change, the write-back and the printing of data are not caught here.
[[noreturn]] void RunCommand();

}  // namespace iniedit
