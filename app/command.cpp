#include "app/command.h"

#include <memory>
#include <string>

#include "app/argument_vector.h"
#include "app/interrupts.h"
#include "app/output_check.h"
#include "app/run_frame.h"
#include "app/text_channel.h"
#include "ini/trim.h"
#include "iniedit/ini_file.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
std::string IniPath;
std::string SectionName;
std::string KeyName;
std::string NewValue;
// The document; released only after a successful write-back.
std::unique_ptr<TIniFile> IniDocument;

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// Prints message as one line on standard output and ends the process with status.
// The path, when given, follows the message on the same line. The two are written
// as they are, without joining them first: the message may report that memory ran
// out.
[[noreturn]] void EmitMessage(std::string_view message, int32_t status,
                              std::string_view path = {}) {
  WriteText(OutputChannel, message);
  WriteText(OutputChannel, path);
  WriteLineEnd(OutputChannel);
  CheckOutput();
  ExitStatus = status;
  EndProcess();
}
}  // namespace

std::optional<TRefusal> CheckArguments(std::string_view path, std::string_view section,
                                       std::string_view key, std::string_view value) {
  if (path.empty()) return TRefusal{"Error: Ini File name is empty", UsageExitStatus};
  if (section.empty()) return TRefusal{"Error: Section name is empty", UsageExitStatus};
  if (HasLineBreak(section)) {
    return TRefusal{"Error: Section name contains a line break", UsageExitStatus};
  }
  if (key.empty()) return std::nullopt;
  if (HasLineBreak(key)) return TRefusal{"Error: Key name contains a line break", UsageExitStatus};
  if (HasLineBreak(value)) return TRefusal{"Error: Value contains a line break", UsageExitStatus};
  if (key.find('=') != key.npos) {
    return TRefusal{"Error: Key name contains \"=\"", UsageExitStatus};
  }
  if (TrimLeft(key).starts_with(';')) {
    return TRefusal{"Error: Key name starts a comment", UsageExitStatus};
  }
  const std::string line = std::string(key) + "=" + std::string(value);
  const std::string_view written = Trim(line);
  if (written.starts_with('[') && written.ends_with(']')) {
    return TRefusal{"Error: Key and value read as a section header", UsageExitStatus};
  }
  return std::nullopt;
}

void RunCommand() {
  // 1. Fetch all four arguments before any check; an absent one is the empty text.
  IniPath = ArgumentAt(1);
  SectionName = ArgumentAt(2);
  KeyName = ArgumentAt(3);
  NewValue = ArgumentAt(4);

  // 2. Refuse arguments that are missing or that would not read back as asked,
  //    before the file is touched.
  if (const auto refusal = CheckArguments(IniPath, SectionName, KeyName, NewValue)) {
    EmitMessage(refusal->Message, refusal->Status);
  }

  // 3. Build the document, which waits its turn for the file's lock. A lock that
  //    stays taken has its own message; any other failure whatsoever here, out of
  //    memory included, is the file failing to open. Either replaces the failure.
  //    An interrupt that arrived while the document was built is raised before the
  //    guard ends, so it too is this step's failure.
  try {
    IniDocument = std::make_unique<TIniFile>(IniPath);
    RaisePendingInterrupt();
  } catch (const EFLockError&) {
    EmitMessage("Error: Lock Ini File ", LockExitStatus, IniPath);
  } catch (const std::exception&) {
    EmitMessage("Error: Open Ini File ", OpenExitStatus, IniPath);
  }

  // 4. Make the one change: set the key, or remove the section when there is none.
  if (!KeyName.empty()) {
    IniDocument->PutValue(SectionName, KeyName, NewValue);
  } else {
    IniDocument->DropSection(SectionName);
  }

  // 5. Write the whole document back, release it and end. An interrupt is raised
  //    before the write-back starts, never once the file is being written; one
  //    that arrives then is held off until the file is complete and raised before
  //    the end.
  RaisePendingInterrupt();
  IniDocument->WriteBack();
  IniDocument.reset();
  RaisePendingInterrupt();
  EndProcess();
}

}  // namespace iniedit
