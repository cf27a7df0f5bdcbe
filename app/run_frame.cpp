#include "app/run_frame.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "lines/process_end.h"

TextChannel OutputChannel{1, {}};
int32_t ExitStatus = 0;

namespace {
int ArgumentCount = 0;
char** ArgumentVector = nullptr;
int32_t PendingIoResult = 0;

std::string IoErrorMessage(int32_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}
}  // namespace

EInOutError::EInOutError(int32_t code) : Exception(IoErrorMessage(code)), IoErrorCode(code) {}

void StartUp(int argc, char** argv) {
  ArgumentCount = argc;
  ArgumentVector = argv;
}

std::string ArgumentAt(int32_t n) {
  if (n < 0 || n >= ArgumentCount) return {};
  return ArgumentVector[n];
}

void WriteText(TextChannel& channel, std::string_view text) { channel.Buffer.append(text); }

void WriteLineEnd(TextChannel& channel) {
  channel.Buffer.push_back('\n');
  if (write(channel.Descriptor, channel.Buffer.data(), channel.Buffer.size()) < 0) {
    PendingIoResult = errno;
  }
  channel.Buffer.clear();
}

void CheckOutput() {
  if (PendingIoResult == 0) return;
  const int32_t code = PendingIoResult;
  PendingIoResult = 0;
  throw EInOutError(code);
}

void EndProcess() {
  RunProcessEndActions();
  std::exit(ExitStatus);
}

void ReportUncaughtFailure(const Exception& failure) {
  std::string report = std::string("Exception ") + failure.ClassName() +
                       " in module <unknown> at 00000000.\n" + failure.Message();
  if (!failure.Message().empty() && failure.Message().back() != '.') report.push_back('.');
  report.push_back('\n');
  if (write(2, report.data(), report.size()) < 0) {
    // Nothing is left to tell the failure of the report to.
  }
  ExitStatus = 1;
  EndProcess();
}
