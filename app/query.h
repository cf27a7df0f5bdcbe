// The query form: iniedit --get FILE [SECTION [KEY]] prints a value, the keys of a
// section or the names of the sections, each on a line of its own, and never
// writes, creates or holds the file. For scripts, --format=sh prints a section's
// entries as shell assignments, --format=lines prints entries with their
// section, one a line, for grep, and --format=ini prints sections as INI text,
// which --merge takes.
//
// Its standard output carries only that data: what is missing, and a file that
// cannot be loaded, are told on standard error.
#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"

namespace iniedit {

// Loads the file at path for reading only (once no run that edits it holds its
// lock, without holding the lock itself) and prints, in the plain format: for a
// key, its value; for a section alone, each of its keys once, in the order of
// their first entries, or at each of its entries where the dialect's reader
// lists a key given more than once so (TMemIniFile::ListReaderLines); for
// neither, each section name once, in the order of first appearance (in a
// dialect, as its reader lists them, python's DEFAULT first:
// TMemIniFile::ListSectionNames). Where names repeat, the last section and the
// last entry are the ones read, as everywhere.
// In the shell format, for a section: each of its keys once, in that order, as
// key='value' with the value that a query of the key prints, quoted for the shell
// (app/shell_text.h); when a key is no shell name, nothing is printed but "Error:
// Key is not a shell name " and the key, on standard error, with status
// MissingExitStatus.
// In the lines format, for a section: each of its entries, in order, as "[section]
// key = value", a key given more than once as the key list shows it; for none,
// those of every section, the repeated ones too.
// Lines without "=" have no key, and none of those formats prints them.
// In the INI format, for a section: "[section]", its lines as the normal form
// writes them, bare ones included, and an empty line; for none, every section so,
// the repeated ones too. In a dialect other than Ini, the sections of a whole
// file are those that its reader reads (TMemIniFile::ForEachReaderSection):
// the entries that it reads before the first header under the section "" in
// the lines format, and without a header in the INI format. Ends the process: with status 0, with
// MissingExitStatus after the message of what is missing (ReportMissing, on standard error) or of
// a value that the dialect's reader refuses to give ("Error: Value is refused by
// the reader: " and why, on standard error, whatever the default value; the
// shell, lines and INI formats of a section print nothing else then), or
// with the message of a failed load (command_steps.h); with a default value, a
// missing file, section or key prints that value instead, with status 0. A
// failure to write the output is not caught.
// Requires: the arguments passed CheckArguments, or the path alone CheckPath; a
// section in the shell format, no key in the formats of entries, and a key with
// a default value. The file is read in dialect, and its keys compared and listed
// as its reader does.
[[noreturn]] void RunQuery(const std::string& path, const std::string& section,
                           const std::string& key, TListFormat format,
                           const std::optional<std::string>& defaultValue,
                           TIniDialect dialect = TIniDialect::Ini);

}  // namespace iniedit
