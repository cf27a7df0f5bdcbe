#include "app/command.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/argument_vector.h"
#include "app/channel_stream.h"
#include "app/command_steps.h"
#include "app/fragment.h"
#include "app/interrupts.h"
#include "app/output_check.h"
#include "app/query.h"
#include "app/reason_line.h"
#include "app/run_frame.h"
#include "app/shown_text.h"
#include "app/text_channel.h"
#include "files/file_functions.h"
#include "ini/read_back.h"
#include "iniedit/ini_file.h"
#include "iniedit/string_list.h"

namespace iniedit {

namespace {
// What a merge tells a user who types its fragment at a terminal.
constexpr std::string_view MergePrompt =
    "iniedit: reading the INI text to merge from standard input; end it with Ctrl-D";
// How the reason line names standard input, which has no path of its own.
constexpr std::string_view StandardInputName = "standard input";

std::string IniPath;
std::string SectionName;
std::string KeyName;
std::string NewValue;
// The document; released only after a successful write-back.
std::unique_ptr<TIniFile> IniDocument;

// A query's standard output carries only what was asked for, so its refusals,
// like all its messages, go to standard error.
[[noreturn]] void EmitRefusal(const TCommandLine& line, const TRefusal& refusal) {
  EmitMessage(line.Form == TCommandForm::Get ? ErrorChannel : OutputChannel, refusal.Message,
              refusal.Status, refusal.Subject);
}

// The refusal of a name or line that would not read back as asked, or none.
std::optional<TRefusal> RefusalOf(TReadBackFault fault) {
  switch (fault) {
    case TReadBackFault::None:
      return std::nullopt;
    case TReadBackFault::SectionLineBreak:
      return UsageRefusal("Error: Section name contains a line break");
    case TReadBackFault::SectionBlanks:
      return UsageRefusal("Error: Section name has surrounding blanks");
    case TReadBackFault::KeyLineBreak:
      return UsageRefusal("Error: Key name contains a line break");
    case TReadBackFault::KeyBlanks:
      return UsageRefusal("Error: Key name has surrounding blanks");
    case TReadBackFault::ValueLineBreak:
      return UsageRefusal("Error: Value contains a line break");
    case TReadBackFault::KeyHoldsEquals:
      return UsageRefusal("Error: Key name contains \"=\"");
    case TReadBackFault::KeyStartsComment:
      return UsageRefusal("Error: Key name starts a comment");
    case TReadBackFault::KeyRefused:
      return UsageRefusal("Error: Key name is refused by the reader");
    case TReadBackFault::KeyAppends:
      return UsageRefusal("Error: Key name appends to an array");
    case TReadBackFault::ReadsAsHeader:
      return UsageRefusal("Error: Key and value read as a section header");
    case TReadBackFault::KeyHoldsDelimiter:
      return UsageRefusal("Error: Key name contains a delimiter");
    case TReadBackFault::ValueBlanks:
      return UsageRefusal("Error: Value has surrounding blanks");
    case TReadBackFault::SectionRefused:
      return UsageRefusal("Error: Section name is refused by the reader");
    case TReadBackFault::ValueUnwritable:
      break;  // its message names the dialect and why (CheckArguments)
  }
  return std::nullopt;
}

// The refusal of the operands of line's form, or none. Listing the sections, and
// merging a fragment without a section, need only the path; the shell format
// needs a section.
std::optional<TRefusal> CheckOperands(const TCommandLine& line) {
  const bool pathOnly = SectionName.empty() && KeyName.empty() &&
                        ((line.Form == TCommandForm::Get && line.Format != TListFormat::Shell) ||
                         line.Form == TCommandForm::Merge);
  return pathOnly ? CheckPath(IniPath)
                  : CheckArguments(IniPath, SectionName, KeyName, NewValue, line.ChosenDialect());
}

// Ends the run on messages at the first section or key of the change that
// line's --existing requires and document lacks, in the order of the change: a
// set's or --del's section and key, a removed section, the fragment's sections
// and keys. A section removal has no key to require. The keys of each section
// are listed once, however often the fragment names it.
void RequireExisting(const TCommandLine& line, const TFragment& fragment, TIniFile& document,
                     TextChannel& messages) {
  if (line.Existing < TExisting::Section) return;
  std::unordered_map<std::string, std::unordered_set<std::string>> keysOf;
  const auto require = [&](std::string_view section, std::string_view key) {
    if (!document.HasSection(section)) ReportMissing(messages, TMissing::Section, section);
    if (line.Existing < TExisting::Key || key.empty()) return;
    const auto [keys, added] = keysOf.try_emplace(std::string(section));
    // Keys compared as the dialect's reader compares them.
    if (added) {
      TStringList listed;
      document.ListKeys(section, listed);
      for (int32_t i = 0; i < listed.LineCount(); ++i) {
        keys->second.emplace(document.KeyForm(listed.LineAt(i)));
      }
    }
    if (!keys->second.contains(document.KeyForm(key))) ReportMissing(messages, TMissing::Key, key);
  };
  if (line.Form != TCommandForm::Merge) {
    require(SectionName, KeyName);
    return;
  }
  VisitFragment(
      fragment, [&](std::string_view section) { require(section, {}); },
      [&](std::string_view section, std::string_view key, std::string_view) { require(section, key); });
}

// Ends the run on a refusal where the reader would not see line's change as
// made, for the files that the document's file includes: where the change makes
// a directive read other files, or one of them would hide it (a set key that it
// gives again after the set, or a removed key or section that it still gives).
// A merge's entries are each a set.
void RefuseHiddenChange(const TCommandLine& line, const TFragment& fragment,
                        const TIniFile& document) {
  if (!document.IncludesFiles()) return;
  if (const std::optional<std::string> directive = document.AlteredDirective()) {
    EmitRefusal(line,
                UsageRefusal("Error: Change would make a directive read other files ", *directive));
  }
  std::vector<std::pair<std::string, std::string>> changed;
  if (line.Form != TCommandForm::Merge) {
    changed.emplace_back(SectionName, KeyName);
  } else {
    VisitFragment(
        fragment, [](std::string_view) {},
        [&](std::string_view section, std::string_view key, std::string_view) {
          changed.emplace_back(section, key);
        });
  }
  for (const std::string& giver : document.IncludedGivers(changed)) {
    if (!giver.empty()) {
      EmitRefusal(line, UsageRefusal("Error: Change is hidden by the included file ", giver));
    }
  }
}
}  // namespace

std::optional<TRefusal> CheckPath(std::string_view path) {
  if (path.empty()) return UsageRefusal("Error: Ini File name is empty");
  return std::nullopt;
}

std::optional<TRefusal> CheckArguments(std::string_view path, std::string_view section,
                                       std::string_view key, std::string_view value,
                                       TIniDialect dialect) {
  if (auto refusal = CheckPath(path)) return refusal;
  if (section.empty()) return UsageRefusal("Error: Section name is empty");
  const TIniGrammar& grammar = GrammarOf(dialect);
  if (auto refusal = RefusalOf(ReadBackSection(section, grammar))) return refusal;
  if (key.empty()) return std::nullopt;
  const TEntryReadBack readBack = ReadBackEntry(key, value, grammar);
  if (readBack.Fault == TReadBackFault::ValueUnwritable) {
    return TRefusal{"Error: Value cannot be written in the ", UsageExitStatus,
                    std::string(DialectName(dialect)).append(" dialect: ").append(readBack.Reason)};
  }
  return RefusalOf(readBack.Fault);
}

void RunCommand() {
  // 1. Read the options, then fetch the four operands before any check; an absent
  //    one is the empty text.
  std::vector<std::string> args;
  for (int32_t n = 1; n < ArgumentCount; ++n) args.push_back(ArgumentAt(n));
  const TCommandLine line = ReadCommandLine(std::move(args));
  IniPath = line.OperandAt(0);
  SectionName = line.OperandAt(1);
  KeyName = line.OperandAt(2);
  NewValue = line.OperandAt(3);
  SetReasonSubject(IniPath);

  // 2. Help and version need nothing else.
  if (line.Form == TCommandForm::Help) {
    EmitLine(UsageText);
    EndProcess();
  }
  if (line.Form == TCommandForm::Version) {
    EmitLine(VersionText);
    EndProcess();
  }

  // 3. Refuse a command line that cannot be run, and arguments that are missing or
  //    would not read back as asked, before the file is touched.
  if (line.Refusal) EmitRefusal(line, *line.Refusal);
  if (const auto refusal = CheckOperands(line)) EmitRefusal(line, *refusal);
  const TIniDialect dialect = line.ChosenDialect();
  if (line.Verbose && line.AutoDialect) ReportDialect(IniPath, dialect);
  if (line.Form == TCommandForm::Get) {
    RunQuery(IniPath, SectionName, KeyName, line.Format, line.Default, dialect);
  }

  // 4. A merge reads its whole fragment, and refuses it, before the file is
  //    touched, so that a refused fragment changes nothing and standard input is
  //    not awaited while the file is held. A user at a terminal is told that it
  //    is being waited for, and how to end it.
  TFragment fragment;
  if (line.Form == TCommandForm::Merge) {
    if (IsTerminal(STDIN_FILENO)) {
      WriteText(ErrorChannel, MergePrompt);
      WriteLineEnd(ErrorChannel);
      CheckOutput();
    }
    SetReasonSubject(StandardInputName);
    THandleStream input(STDIN_FILENO);
    fragment = ReadFragment(input, IniPath, SectionName, dialect);
    if (fragment.Refusal) EmitRefusal(line, *fragment.Refusal);
    SetReasonSubject(IniPath);
  }

  // 5. Build the document, unless --existing refuses a missing file. A dry run
  //    only reads the file, and its standard output carries the text, so its
  //    messages go to standard error. With --existing, a missing section or key
  //    of the change ends the run before anything changes.
  TextChannel& messages = line.DryRun ? ErrorChannel : OutputChannel;
  if (line.Existing >= TExisting::File && !PathExists(IniPath)) {
    ReportMissing(messages, TMissing::File, IniPath);
  }
  const TIniLayout layout = line.KeepLayout ? TIniLayout::Keep : TIniLayout::Normal;
  IniDocument = LoadDocument(IniPath, line.DryRun ? TIniAccess::Read : TIniAccess::Edit, messages,
                             layout, dialect);
  RequireExisting(line, fragment, *IniDocument, messages);

  // 6. Make the change: merge the fragment, or set the key or remove it, or remove
  //    the section when there is no key. Refuse it, before anything is written,
  //    where a file that the file includes would hide it from the reader.
  if (line.Form == TCommandForm::Merge) {
    MergeFragment(fragment, *IniDocument);
  } else if (KeyName.empty()) {
    IniDocument->DropSection(SectionName);
  } else if (line.Form == TCommandForm::Delete) {
    IniDocument->DropKey(SectionName, KeyName);
  } else {
    IniDocument->PutValue(SectionName, KeyName, NewValue);
  }
  RefuseHiddenChange(line, fragment, *IniDocument);

  // 7. A dry run prints the text that the write-back would write, and ends. A
  //    change that changed nothing writes nothing, so the file stays as it is.
  if (line.DryRun) {
    TChannelStream output(OutputChannel);
    if (IniDocument->Changed()) {
      IniDocument->WriteToStream(output);
    } else {
      const std::string_view loaded = IniDocument->LoadedBytes();
      output.WriteExactly(loaded.data(), static_cast<int32_t>(loaded.size()));
    }
    FlushChannel(OutputChannel);
    CheckOutput();
    if (line.Verbose) {
      ReportOutcome(IniPath, IniDocument->DiffersFromFile() ? TChangeOutcome::WouldChange
                                                            : TChangeOutcome::WouldNotChange);
    }
    EndProcess();
  }

  // 8. Write the whole document back, release it and end; a document that the
  //    change left as it was is not written at all, whatever form the file is in.
  //    An interrupt is raised before the write-back starts, never once the file is
  //    being written; one that arrives then is held off until the file is complete
  //    and raised before the end, after the verbose line, which tells what became
  //    of the file.
  RaisePendingInterrupt();
  if (IniDocument->Changed()) IniDocument->WriteBack();
  const bool wrote = IniDocument->WroteFile();
  IniDocument.reset();
  if (line.Verbose) {
    ReportOutcome(IniPath, wrote ? TChangeOutcome::Changed : TChangeOutcome::Unchanged);
  }
  RaisePendingInterrupt();
  EndProcess();
}

}  // namespace iniedit
