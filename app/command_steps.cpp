#include "app/command_steps.h"

#include "app/interrupts.h"
#include "app/output_check.h"
#include "app/run_frame.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

void EmitLine(std::string_view text) {
  WriteText(OutputChannel, text);
  WriteLineEnd(OutputChannel);
  CheckOutput();
}

void EmitMessage(TextChannel& channel, std::string_view message, int32_t status,
                 std::string_view subject) {
  WriteText(channel, message);
  WriteText(channel, subject);
  WriteLineEnd(channel);
  CheckOutput();
  ExitStatus = status;
  EndProcess();
}

std::unique_ptr<TIniFile> LoadDocument(const std::string& path, TIniAccess access,
                                       TextChannel& messages, TIniLayout layout,
                                       TIniDialect dialect) {
  try {
    auto document = std::make_unique<TIniFile>(path, access, layout, dialect);
    RaisePendingInterrupt();
    return document;
  } catch (const EFLockError&) {
    EmitMessage(messages, "Error: Lock Ini File ", LockExitStatus, path);
  } catch (const std::exception&) {
    EmitMessage(messages, "Error: Open Ini File ", OpenExitStatus, path);
  }
}

void ReportOutcome(std::string_view path, TChangeOutcome outcome) {
  std::string_view words;
  switch (outcome) {
    case TChangeOutcome::Changed:
      words = "changed";
      break;
    case TChangeOutcome::Unchanged:
      words = "unchanged";
      break;
    case TChangeOutcome::WouldChange:
      words = "would change";
      break;
    case TChangeOutcome::WouldNotChange:
      words = "would not change";
      break;
  }
  WriteText(ErrorChannel, "iniedit: ");
  WriteText(ErrorChannel, path);
  WriteText(ErrorChannel, ": ");
  WriteText(ErrorChannel, words);
  WriteLineEnd(ErrorChannel);
  CheckOutput();
}

}  // namespace iniedit
