// The run-time frame around the command: the argument vector, the console output
// channel and its failure check, the report of a failure that nothing caught, and
// the end of the process.
//
// Calling sequence: StartUp once from main; then the command uses ArgumentAt,
// WriteText / WriteLineEnd / CheckOutput and ends through EndProcess; a failure
// that leaves the command goes to ReportUncaughtFailure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lines/exception.h"

// Console output failed; IoErrorCode is the operating system's error number.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int32_t code);
  FAILURE_CLASS_NAME(EInOutError)

  int32_t IoErrorCode;
};

// A buffered text stream over a descriptor.
struct TextChannel {
  int32_t Descriptor;
  std::string Buffer;  // bytes written but not yet handed to the operating system
};

extern TextChannel OutputChannel;

// The status the process ends with; 0 at start-up.
extern int32_t ExitStatus;

// Captures the argument vector. Writes nothing.
void StartUp(int argc, char** argv);

// Argument n (0 is the program as invoked), byte for byte; the empty text when
// there is no such argument.
std::string ArgumentAt(int32_t n);

// Appends text to the channel.
void WriteText(TextChannel& channel, std::string_view text);
// Appends a line feed and hands the waiting bytes to the operating system in one
// write. A failure is kept for CheckOutput, not raised here.
void WriteLineEnd(TextChannel& channel);
// Throws EInOutError when an output failure is pending, clearing it.
void CheckOutput();

// Ends the process with ExitStatus. Never returns.
[[noreturn]] void EndProcess();

// Reports failure on standard error and ends the process with status 1.
[[noreturn]] void ReportUncaughtFailure(const Exception& failure);
