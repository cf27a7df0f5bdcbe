#include "app/failure_report.h"

#include <link.h>
#include <unistd.h>

#include "app/reason_line.h"
#include "app/run_frame.h"
#include "app/shown_text.h"

namespace iniedit {

// Bounds of the executable's image and of its code, from the linker.
extern "C" const char __executable_start[];
extern "C" const char etext[];

uintptr_t ShownAddress(const void* address) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  const auto start = reinterpret_cast<uintptr_t>(__executable_start);
  const auto end = reinterpret_cast<uintptr_t>(etext);
  if (value < start || value >= end) return value;
  // The image begins with its ELF header, which tells whether it was linked to be
  // loaded anywhere (and is named by offsets) or at the addresses it runs at.
  const bool positionIndependent =
      reinterpret_cast<const ElfW(Ehdr)*>(__executable_start)->e_type == ET_DYN;
  return positionIndependent ? value - start : value;
}

void WriteToStandardError(std::string_view bytes) {
  [[maybe_unused]] const ssize_t written = write(2, bytes.data(), bytes.size());
}

void ComposeFailureReport(TReportText& report, std::string_view className, std::string_view message,
                          const void* raiseAddress, bool toTerminal) {
  report.Append("Exception ");
  report.Append(className);
  report.Append(" in module <unknown> at ");
  AppendAddress(report, raiseAddress);
  report.Append(".\n");
  AppendShown(message, toTerminal, [&report](std::string_view part) { report.Append(part); });
  if (!message.empty() && !message.ends_with('.')) report.Append(".");
  report.Append("\n");
}

void ReportUncaughtFailure(const Exception& failure, const void* raiseAddress) {
  TReportText report;
  ComposeFailureReport(report, failure.ClassName(), failure.Message(), raiseAddress, IsTerminal(2));
  WriteToStandardError(report.View());
  WriteReasonLine(failure);
  ExitStatus = 1;
  EndProcess();
}

}  // namespace iniedit
