#include "app/command_line.h"

namespace iniedit {

// The lines must stay those of the manual's synopsis, which a test compares.
const std::string_view UsageText =
    "Usage: iniedit [-n | --dry-run] file section [key [value]]\n"
    "       iniedit [-n | --dry-run] --del file section [key]\n"
    "       iniedit --get file [section [key]]\n"
    "       iniedit -h | --help\n"
    "       iniedit --version\n"
    "The manual: man iniedit";

const std::string_view VersionText = "iniedit " INIEDIT_VERSION;

namespace {
// The most operands each form takes: a removal and a query have no value.
size_t MostOperands(const TCommandLine& line) { return line.Form == TCommandForm::Edit ? 4 : 3; }

// Reads one option into line; false when arg is none of the options.
bool ReadOption(std::string_view arg, TCommandLine& line, bool& getGiven, bool& delGiven) {
  if (arg == "-h" || arg == "--help") {
    line.Form = TCommandForm::Help;
  } else if (arg == "--version") {
    line.Form = TCommandForm::Version;
  } else if (arg == "--get") {
    getGiven = true;
  } else if (arg == "--del") {
    delGiven = true;
  } else if (arg == "-n" || arg == "--dry-run") {
    line.DryRun = true;
  } else {
    return false;
  }
  return true;
}
}  // namespace

std::string_view TCommandLine::OperandAt(size_t n) const {
  return n < Operands.size() ? std::string_view(Operands[n]) : std::string_view();
}

TCommandLine ReadCommandLine(std::vector<std::string> args) {
  TCommandLine line;
  bool getGiven = false;
  bool delGiven = false;
  size_t first = 0;
  for (; first < args.size(); ++first) {
    const std::string& arg = args[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg.size() < 2 || arg.front() != '-') break;
    if (!ReadOption(arg, line, getGiven, delGiven)) {
      line.Refusal = TRefusal{"Error: Unknown option ", UsageExitStatus, arg};
      return line;
    }
    if (line.Form == TCommandForm::Help || line.Form == TCommandForm::Version) return line;
  }
  if (getGiven) {
    line.Form = TCommandForm::Get;
  } else if (delGiven) {
    line.Form = TCommandForm::Delete;
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(first));
  line.Operands = std::move(args);
  if (line.Operands.size() > MostOperands(line)) {
    line.Refusal = TRefusal{"Error: Too many arguments", UsageExitStatus, {}};
  } else if (getGiven && (delGiven || line.DryRun)) {
    // A query writes nothing, so neither a removal nor a preview means anything
    // with it; refusing says so rather than leave one of them unheeded.
    line.Refusal =
        TRefusal{"Error: --get cannot be combined with --del or --dry-run", UsageExitStatus, {}};
  }
  return line;
}

}  // namespace iniedit
