// The check after each message line: a failed console write becomes a failure here,
// and only here (app/text_channel.h keeps the error number until then).
#pragma once

#include <cstdint>
#include <string>

#include "iniedit/exception.h"

namespace iniedit {

// The message for an error number of a console write: "File not found" (2),
// "Invalid filename" (3), "Too many open files" (4), "File access denied" (5),
// "Read beyond end of file" (100), "Disk full" (101), "Invalid numeric input" (106),
// and "I/O error <code>" for every other code. The numbers are compared as errno
// gives them: errno 9 (bad descriptor) reads "I/O error 9".
std::string IoErrorMessage(int32_t code);

// A console write failed.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int32_t code) : Exception(IoErrorMessage(code)), IoErrorCode(code) {}
  INIEDIT_FAILURE_CLASS_NAME(EInOutError)

  int32_t IoErrorCode;  // the errno of the failed write
};

// A safe point for interrupts, then the output check. Raises, in this order: the
// failure of an interrupt that has arrived (EControlC, EQuit: app/interrupts.h),
// which takes the place of any write failure it caused; EInOutError with the
// PendingIoResult code when a write has failed since the last check. Clears
// PendingIoResult in both cases.
void CheckOutput();

}  // namespace iniedit
