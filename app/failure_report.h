// The report of a failure that nothing caught, and the form of the addresses that
// every report of the frame shows.
//
// The report is "Exception <class> in module <unknown> at <address>.\n<message>"
// followed by "." when the message is not empty and does not already end with one,
// and a line feed. It is composed in a fixed 1024-byte buffer and cut after its
// 1024th byte; nothing on the way allocates, so an exhausted heap can still be
// reported, and the fault handler composes its reports the same way.
//
// Addresses: a code address inside the executable is shown as the address that
// `addr2line -f -C -e iniedit 0x<address>` takes to name the function: its offset
// from the executable's load address (__executable_start) where the executable is
// position independent, as the release build links it, and as it is where the
// executable runs at the addresses it was linked at (the sanitizer build's
// command). Any other address is shown as it is. Both are
// uppercase hexadecimal, zero-padded to at least eight digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/fixed_text.h"
#include "iniedit/exception.h"

namespace iniedit {

constexpr size_t ReportCapacity = 1024;
using TReportText = TFixedText<ReportCapacity>;

// The number that stands for address in reports (see above).
uintptr_t ShownAddress(const void* address);

// Appends address in the form above.
template <size_t Capacity>
void AppendAddress(TFixedText<Capacity>& text, const void* address) {
  text.AppendHex(ShownAddress(address), 8);
}

// Writes bytes to descriptor 2 in one write call and ignores the outcome: a report
// is the last word, and there is nowhere left to report a failed write to. Safe to
// call in a signal handler.
void WriteToStandardError(std::string_view bytes);

// Composes into report the report of a failure of class className with message,
// raised at raiseAddress; for a terminal (toTerminal), the message as shown there
// (app/shown_text.h), since it may name a file. Requires: report is empty.
void ComposeFailureReport(TReportText& report, std::string_view className, std::string_view message,
                          const void* raiseAddress, bool toTerminal = false);

// Writes the report of failure, raised at raiseAddress, to descriptor 2 in one write
// call, then its reason line (app/reason_line.h), sets ExitStatus to 1 and ends the
// process (EndProcess). Output still waiting on OutputChannel goes out at the end,
// after the report.
[[noreturn]] void ReportUncaughtFailure(const Exception& failure, const void* raiseAddress);

}  // namespace iniedit
