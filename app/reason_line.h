// The line that tells why a file could not be used, written on standard error
// right after the message or the report of the failure: "iniedit: PATH: REASON",
// in the form that coreutils give theirs. REASON is the operating system's text
// for the error number that the failure carries, or a reason that the file layer
// found itself (iniedit/stream_errors.h); PATH is the file that the failure names,
// or else what the run was reading or writing when it failed (SetReasonSubject).
// A failure without a known reason adds no line.
#pragma once

#include <exception>
#include <string_view>

namespace iniedit {

// What the run works on from now on, for failures that do not name their file:
// the INI file's path as given, or "standard input". Requires: subject outlives
// the run (the reason line may be written as it ends).
void SetReasonSubject(std::string_view subject);

// Writes the reason line of failure, when it is a stream failure with a known
// reason, to descriptor 2 in one write call whose outcome is ignored, as the
// report's is; otherwise nothing. Allocates nothing. The path is shown as
// AppendShown shows it on descriptor 2.
void WriteReasonLine(const std::exception& failure);

}  // namespace iniedit
