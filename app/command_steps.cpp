/*
 * Prints the command's lines piece by piece on a text channel and checks the output once per line,
 * after its line end. A message that ends the run passes through EmitMessage, which sets
 * ExitStatus and calls EndProcess; ReportMissing and both handlers of LoadDocument end that way.
 * The dialect and outcome lines go to ErrorChannel and return to the caller.
 */
#include "app/command_steps.h"

#include "app/interrupts.h"
#include "app/output_check.h"
#include "app/reason_line.h"
#include "app/run_frame.h"
#include "app/shown_text.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

void EmitLine(std::string_view text) {
  WriteText(OutputChannel, text);
  WriteLineEnd(OutputChannel);
  CheckOutput();
}

void EmitMessage(TextChannel& channel, std::string_view message, int32_t status,
                 std::string_view subject, const std::exception* cause) {
  WriteText(channel, message);
  WriteShown(channel, subject);
  WriteLineEnd(channel);
  // A throw here skips all that follows: no reason line is written after a lost message, and
  // ExitStatus keeps its former value.
  CheckOutput();
  if (cause != nullptr) WriteReasonLine(*cause);
  ExitStatus = status;
  EndProcess();
}

void ReportMissing(TextChannel& channel, TMissing what, std::string_view name) {
  std::string_view message;
  switch (what) {
    // The texts end in a blank because the name follows directly: a missing key k prints "Error:
    // Missing Key k".
    case TMissing::File:
      message = "Error: Missing Ini File ";
      break;
    case TMissing::Section:
      message = "Error: Missing Section ";
      break;
    case TMissing::Key:
      message = "Error: Missing Key ";
      break;
  }
  EmitMessage(channel, message, MissingExitStatus, name);
}

std::unique_ptr<TIniFile> LoadDocument(const std::string& path, TIniAccess access,
                                       TextChannel& messages, TIniLayout layout,
                                       TIniDialect dialect) {
  try {
    auto document = std::make_unique<TIniFile>(path, access, layout, dialect);
    RaisePendingInterrupt();
    return document;
  } catch (const EFLockError& failure) {
    // Handlers are tried in order, so the lock failure, itself a std::exception, must be caught
    // before the general handler.
    EmitMessage(messages, "Error: Lock Ini File ", LockExitStatus, path, &failure);
  } catch (const std::exception& failure) {
    EmitMessage(messages, "Error: Open Ini File ", OpenExitStatus, path, &failure);
  }
}

void ReportDialect(std::string_view path, TIniDialect dialect) {
  WriteText(ErrorChannel, "iniedit: ");
  WriteShown(ErrorChannel, path);
  WriteText(ErrorChannel, ": dialect ");
  WriteText(ErrorChannel, DialectName(dialect));
  WriteLineEnd(ErrorChannel);
  CheckOutput();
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
  WriteShown(ErrorChannel, path);
  WriteText(ErrorChannel, ": ");
  WriteText(ErrorChannel, words);
  WriteLineEnd(ErrorChannel);
  CheckOutput();
}

}  // namespace iniedit
