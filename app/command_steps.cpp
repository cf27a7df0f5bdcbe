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
                                       TextChannel& messages) {
  try {
    auto document = std::make_unique<TIniFile>(path, access);
    RaisePendingInterrupt();
    return document;
  } catch (const EFLockError&) {
    EmitMessage(messages, "Error: Lock Ini File ", LockExitStatus, path);
  } catch (const std::exception&) {
    EmitMessage(messages, "Error: Open Ini File ", OpenExitStatus, path);
  }
}

}  // namespace iniedit
