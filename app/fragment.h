// The fragment of --merge: an INI text whose entries are all set in one file in
// one save. It is read whole and checked before the file is touched, so that a
// fragment that cannot be merged changes nothing. It is kept as the bytes read,
// once, and its lines are read again where it is merged: a record per entry
// would cost many times the text of short lines.
//
// Calling sequence: ReadFragment; unless it refused, load the document, then
// MergeFragment, then save once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"

namespace iniedit {

class TIniFile;
class TStream;

struct TFragment {
  std::string Text;      // as read, a byte-order mark at its start included
  std::string Section;   // the section of the entries before the first header
  std::optional<TRefusal> Refusal;  // why the fragment cannot be merged
  TIniDialect Dialect = TIniDialect::Ini;  // whose reading rules read it
};

// Reads the rest of input as INI text for the file at path, a byte-order mark at
// its start included, by the reading rules of dialect, by which that file is
// read (ini/ini_line.h): a value is what the dialect's reader gives, its
// continuation lines joined, its quotes and escapes read; a header names the
// section that its reader names. The entries before the first header belong to
// section; without one they are refused. Each name and entry is checked as the
// command checks a single set in dialect (CheckArguments), and an empty key,
// which would remove a section there, is refused. So is a line without "=" in a
// section (a key without a delimiter too), which no set could write, a line
// that the dialect's reader refuses, and a NUL byte anywhere. The first problem
// in the text is the refusal. Throws what reading input throws (EReadError, an
// interrupt's failure).
// Requires: path passed CheckPath, and section, when not empty, CheckArguments.
TFragment ReadFragment(TStream& input, std::string_view path, std::string_view section,
                       TIniDialect dialect = TIniDialect::Ini);

// Calls section with the name of each section of fragment in its order, a header's
// or, for the entries before the first header, TFragment::Section, and entry with
// each entry, its section's name, key and value, all as ReadFragment reads them.
// The views last until the call they are given to returns.
// Requires: fragment was not refused.
void VisitFragment(const TFragment& fragment, const std::function<void(std::string_view)>& section,
                   const std::function<void(std::string_view, std::string_view, std::string_view)>& entry);

// Sets every entry of fragment in the section of the same name in document, in the
// fragment's order, and adds each section that document lacks, an empty one too,
// after all others, as the fragment names them. Where a name repeats in document, its last section takes the
// entries, as for a single set. Throws what PutValue throws.
// Requires: fragment was not refused.
void MergeFragment(const TFragment& fragment, TIniFile& document);

}  // namespace iniedit
