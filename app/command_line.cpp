#include "app/command_line.h"

#include <optional>
#include <span>
#include <utility>

namespace iniedit {

// The form lines must stay those of the manual's synopsis, which a test compares.
const std::string_view UsageText =
    "iniedit sets, reads or removes the keys and sections of an INI file.\n"
    "Without -k, the file is rewritten in the normal form: its comments, blank lines\n"
    "and the lines before the first section are not kept. -k keeps them, and writes\n"
    "only the lines that change, as in: iniedit -k app.ini Main Color blue\n"
    "Without a key, \"iniedit FILE SECTION\" removes the whole section.\n"
    "For --get and -n, FILE may be /dev/stdin, to read standard input.\n"
    "Exit status: 0 done; 1 a file, section or key missing or unusable, or a failed\n"
    "save; 2 arguments refused.\n"
    "Usage: iniedit [-n] [-k] [-v] [--existing[=what]] file section [key [value]]\n"
    "       iniedit [-n] [-k] [-v] [--existing[=what]] --del file section [key]\n"
    "       iniedit [-n] [-k] [-v] [--existing[=what]] --merge file [section]\n"
    "       iniedit --get [--default=value] file [section [key]]\n"
    "       iniedit --get --format=sh file section\n"
    "       iniedit --get --format=lines|ini file [section]\n"
    "       iniedit -h | --help\n"
    "       iniedit --version\n"
    "Options:\n"
    "  -n, --dry-run       print the text that would be written, and write nothing\n"
    "  -k, --keep-layout   keep the file's layout: write only the lines that change\n"
    "  -v, --verbose       tell on standard error whether the file changed\n"
    "      --existing[=file|section|key]\n"
    "                      create no missing file (nor section, nor key): refuse\n"
    "      --del           remove the key (without one, the section)\n"
    "      --merge         merge the INI text on standard input, in one save\n"
    "      --get           print a value, the keys of a section, or the sections\n"
    "      --default=VALUE with --get: print VALUE for a missing file, section or key\n"
    "      --format=sh     with --get: print the section's entries as key='value'\n"
    "      --format=lines  with --get: print every entry as \"[section] key = value\"\n"
    "      --format=ini    with --get: print the section, or all, as INI text\n"
    "      --dialect=NAME  read and edit the file as its reader does: ini, python,\n"
    "                      glib, systemd, php, mysql, git, auto\n"
    "  -h, --help          print this help\n"
    "      --version       print the version and the licence\n"
    "The manual: man iniedit";

const std::string_view VersionText = "iniedit " INIEDIT_VERSION "\nLicense: MIT";

namespace {
// What the options asked for beyond the fields of TCommandLine.
struct TOptionsGiven {
  bool Get = false;
  bool Del = false;
  bool Merge = false;
  // The first option given that only a form that writes takes, as it was given.
  std::string WriteOnly;

  void Writing(std::string_view arg) {
    if (WriteOnly.empty()) WriteOnly = arg;
  }
};

// The most operands each form takes: only an edit has a value, a merge takes its
// entries from standard input, and the listings for scripts take no key.
size_t MostOperands(const TCommandLine& line) {
  switch (line.Form) {
    case TCommandForm::Edit:
      return 4;
    case TCommandForm::Merge:
      return 2;
    case TCommandForm::Get:
      return line.Format == TListFormat::Plain ? 3 : 2;
    default:
      return 3;
  }
}

// The value of option arg when it is given as NAME=VALUE with that name.
std::optional<std::string_view> ValueOf(std::string_view arg, std::string_view name) {
  if (!arg.starts_with(name) || arg.size() == name.size() || arg[name.size()] != '=') {
    return std::nullopt;
  }
  return arg.substr(name.size() + 1);
}

// The names that an option's value may take, each with what it selects.
template <typename TValue>
using TChoice = std::pair<std::string_view, TValue>;

constexpr TChoice<TListFormat> Formats[] = {
    {"sh", TListFormat::Shell}, {"lines", TListFormat::Lines}, {"ini", TListFormat::Ini}};
constexpr TChoice<TExisting> ExistingLevels[] = {
    {"file", TExisting::File}, {"section", TExisting::Section}, {"key", TExisting::Key}};

// Sets target to what value names among choices; otherwise refuses the command
// line with message and value.
template <typename TValue>
void ReadChoice(std::string_view value, std::span<const TChoice<TValue>> choices, TValue& target,
                std::string_view message, TCommandLine& line) {
  for (const auto& [name, selected] : choices) {
    if (value == name) {
      target = selected;
      return;
    }
  }
  line.Refusal = UsageRefusal(message, value);
}

// Reads one option into line (an option's value that it does not take refuses the
// command line); false when arg is none of the options.
bool ReadOption(std::string_view arg, TCommandLine& line, TOptionsGiven& given) {
  if (arg == "-h" || arg == "--help") {
    line.Form = TCommandForm::Help;
  } else if (arg == "--version") {
    line.Form = TCommandForm::Version;
  } else if (arg == "--get") {
    given.Get = true;
  } else if (const auto format = ValueOf(arg, "--format")) {
    ReadChoice<TListFormat>(*format, Formats, line.Format,
                            "Error: --format takes ini, lines or sh, not ", line);
  } else if (const auto value = ValueOf(arg, "--default")) {
    line.Default = std::string(*value);
  } else if (arg == "--existing") {
    line.Existing = TExisting::File;
    given.Writing(arg);
  } else if (const auto existing = ValueOf(arg, "--existing")) {
    ReadChoice<TExisting>(*existing, ExistingLevels, line.Existing,
                          "Error: --existing takes file, section or key, not ", line);
    given.Writing(arg);
  } else if (const auto name = ValueOf(arg, "--dialect")) {
    line.AutoDialect = *name == "auto";
    if (line.AutoDialect) return true;
    const std::optional<TIniDialect> dialect = DialectNamed(*name);
    if (!dialect) {
      line.Refusal = UsageRefusal(
          "Error: --dialect takes ini, python, glib, systemd, php, mysql, git or auto, not ",
          *name);
      return true;
    }
    line.Dialect = *dialect;
  } else if (arg == "--del") {
    given.Del = true;
    given.Writing(arg);
  } else if (arg == "--merge") {
    given.Merge = true;
    given.Writing(arg);
  } else if (arg == "-n" || arg == "--dry-run") {
    line.DryRun = true;
    given.Writing(arg);
  } else if (arg == "-k" || arg == "--keep-layout") {
    line.KeepLayout = true;
    given.Writing(arg);
  } else if (arg == "-v" || arg == "--verbose") {
    line.Verbose = true;
    given.Writing(arg);
  } else {
    return false;
  }
  return true;
}

// Options that exclude each other, or none. A query writes nothing, so none of
// the options of a change means anything with it, and a format means nothing
// without it; refusing says so rather than leave an option unheeded.
std::optional<TRefusal> Conflict(const TCommandLine& line, const TOptionsGiven& given) {
  if (given.Get && !given.WriteOnly.empty()) {
    return UsageRefusal("Error: --get cannot be combined with ", given.WriteOnly);
  }
  if (given.Del && given.Merge) {
    return UsageRefusal("Error: --del cannot be combined with --merge");
  }
  if (!given.Get && line.Format != TListFormat::Plain) {
    return UsageRefusal("Error: --format needs --get");
  }
  if (!given.Get && line.Default) {
    return UsageRefusal("Error: --default needs --get");
  }
  // A default stands for one value: a listing has none to stand for.
  if (line.Default && (line.Format != TListFormat::Plain || line.OperandAt(2).empty())) {
    return UsageRefusal("Error: --default needs a key");
  }
  return std::nullopt;
}
}  // namespace

std::string_view TCommandLine::OperandAt(size_t n) const {
  return n < Operands.size() ? std::string_view(Operands[n]) : std::string_view();
}

TIniDialect TCommandLine::ChosenDialect() const {
  return AutoDialect ? DialectForPath(OperandAt(0)) : Dialect;
}

TCommandLine ReadCommandLine(std::vector<std::string> args) {
  TCommandLine line;
  TOptionsGiven given;
  size_t first = 0;
  for (; first < args.size(); ++first) {
    const std::string& arg = args[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg.size() < 2 || arg.front() != '-') break;
    if (line.Refusal) {
      given.Get = given.Get || arg == "--get";
      continue;
    }
    if (!ReadOption(arg, line, given)) {
      line.Refusal = UsageRefusal("Error: Unknown option ", arg);
      continue;
    }
    if (line.Form == TCommandForm::Help || line.Form == TCommandForm::Version) return line;
  }
  if (given.Get) {
    line.Form = TCommandForm::Get;
  } else if (given.Del) {
    line.Form = TCommandForm::Delete;
  } else if (given.Merge) {
    line.Form = TCommandForm::Merge;
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(first));
  line.Operands = std::move(args);
  if (line.Refusal) return line;
  if (line.Operands.size() > MostOperands(line)) {
    line.Refusal = UsageRefusal("Error: Too many arguments");
  } else {
    line.Refusal = Conflict(line, given);
  }
  return line;
}

}  // namespace iniedit
