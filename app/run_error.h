// Run-time errors: ends of the process that have no failure object to report. The
// process writes the line "Runtime error NNN at XXXXXXXX" to descriptor 2 and exits
// with status NNN.
//
// The line is the 29-byte template "Runtime error     at 00000000" with the number
// right-aligned in its bytes 15 to 17 (counting from 1) and the address (in the form
// of app/failure_report.h) right-aligned in bytes 22 to 29, the template's zeros
// filling what the address does not cover. It is composed without allocating.
#pragma once

#include <array>
#include <cstdint>

namespace iniedit {

// The numbers the frame uses.
// A failure was raised without a failure object: something was thrown that is not
// one of this system's failures, so there is neither class name nor message to show.
constexpr int32_t RaisedWithoutFailureObject = 216;
// A failure was not caught while no uncaught-failure reporter was installed (start-up
// failed before it was done, or shutdown had begun).
constexpr int32_t UncaughtWithoutReporter = 230;

// Where the run-time error occurred: the caller of TerminateWithRunError; null while
// the process is not ending with a run-time error.
extern const void* RunErrorAddress;

// Records its caller's address in RunErrorAddress, sets ExitStatus to number and
// ends the process (EndProcess writes the line). Requires: 0 <= number <= 255.
[[noreturn]] void TerminateWithRunError(int32_t number);

constexpr int RunErrorLineLength = 29;
// The line for number and address, without its line feed.
std::array<char, RunErrorLineLength> ComposeRunErrorLine(int32_t number, const void* address);

// Writes the line for ExitStatus and RunErrorAddress to descriptor 2 in two write
// calls: the 29 bytes, then a line feed.
void WriteRunErrorLine();

}  // namespace iniedit
