// The process's argument vector, captured once at start-up and never changed, and
// the text of one argument.
#pragma once

#include <cstdint>
#include <string>

namespace iniedit {

// The number of entries in ArgumentVector, the program itself included.
extern int32_t ArgumentCount;
// The arguments as the operating system passed them; entry 0 is the program as
// invoked. The strings belong to the process and live as long as it does.
extern char** ArgumentVector;

// Keeps argc and argv for ArgumentAt. Called once, by start-up.
void CaptureArguments(int argc, char** argv);

// A copy of argument n up to its terminating zero byte, byte for byte; the empty
// text when n is ArgumentCount or more. Requires: n >= 0.
std::string ArgumentAt(int32_t n);

}  // namespace iniedit
