// The command line: options first, then the operands FILE SECTION [KEY [VALUE]].
//
// Options are read from the first argument on until one that is not an option:
// "--" ends them (and is dropped), and so does the first argument that does not
// start with "-" or is "-" alone; from there on every argument is an operand, so
// nothing after FILE is ever taken for an option. "-h", "--help" and "--version"
// end the reading where they stand: what follows them is not looked at. After an
// unknown option, the options that follow are looked at only for "--get", which
// decides where the refusal is told.
//
// Calling sequence: ReadCommandLine; then, unless it refused, run the form it names
// with its operands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "iniedit/dialect.h"

namespace iniedit {

// Exit status of a refused command line or of refused arguments.
constexpr int32_t UsageExitStatus = 2;

// A refusal of the arguments: the message line to print (Message, then Subject on
// the same line) and the exit status.
struct TRefusal {
  std::string_view Message;
  int32_t Status;
  std::string Subject;  // the offending argument, when the message names one
};

// The refusal of a wrong use: message and subject, with the usage exit status.
inline TRefusal UsageRefusal(std::string_view message, std::string_view subject = {}) {
  return TRefusal{message, UsageExitStatus, std::string(subject)};
}

enum class TCommandForm {
  Edit,     // set KEY to VALUE in SECTION, or remove SECTION without a KEY
  Delete,   // --del: remove KEY from SECTION, or SECTION without a KEY
  Merge,    // --merge: set the entries of an INI text on standard input
  Get,      // --get: print a value, the keys of a section, or the sections
  Help,     // -h, --help: print UsageText
  Version,  // --version: print VersionText
};

// How --get prints.
enum class TListFormat {
  Plain,  // a value, or names, one a line
  Shell,  // --format=sh: the section's entries as shell assignments
  Lines,  // --format=lines: every entry as "[section] key = value"
  Ini,    // --format=ini: sections as INI text in the normal form
};

// What an edit requires to exist already (--existing), each level with those
// before it.
enum class TExisting {
  Nothing,  // anything missing is created
  File,     // --existing, --existing=file: a missing file is not created
  Section,  // --existing=section: nor is a missing section
  Key,      // --existing=key: nor a missing key, for a set or --del
};

struct TCommandLine {
  TCommandForm Form = TCommandForm::Edit;
  bool DryRun = false;      // -n, --dry-run: print the text instead of saving it
  bool KeepLayout = false;  // -k, --keep-layout: write only the lines the change concerns
  bool Verbose = false;     // -v, --verbose: tell on standard error whether the file changed
  TListFormat Format = TListFormat::Plain;
  TExisting Existing = TExisting::Nothing;
  // --default=VALUE: what --get prints for a missing file, section or key.
  std::optional<std::string> Default;
  // --dialect=NAME: how the file is read and edited; --dialect=auto chooses by
  // FILE's name.
  TIniDialect Dialect = TIniDialect::Ini;
  bool AutoDialect = false;
  // The arguments after the options, empty ones included.
  std::vector<std::string> Operands;
  // Why the command line is refused: an unknown option or option value, more
  // operands than the form takes, or options that exclude each other or lack what
  // they need, checked in that order.
  std::optional<TRefusal> Refusal;

  // Operand n (from 0), or the empty text when there are not that many: an absent
  // operand and an empty one are the same.
  std::string_view OperandAt(size_t n) const;
  // The dialect to read FILE in.
  TIniDialect ChosenDialect() const;
};

// The help text: what the command does, what a user must know before the first
// edit (the normal form, the removal of a section, the exit statuses, standard
// input as a file), one line per form, the options, then where the manual is; the
// lines are separated by line feeds, and the last has none.
extern const std::string_view UsageText;
// "iniedit " and the project's version, then a line naming the licence, without a
// line end.
extern const std::string_view VersionText;

// Reads args, the arguments after the program's name, as above.
TCommandLine ReadCommandLine(std::vector<std::string> args);

}  // namespace iniedit
