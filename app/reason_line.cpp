/*
 * Builds the line in a fixed buffer on the stack and sends it whole, taking the path from the
 * failure or else from the view stored by SetReasonSubject.
 */
#include "app/reason_line.h"

#include <climits>

#include "app/failure_report.h"
#include "app/fixed_text.h"
#include "app/shown_text.h"
#include "iniedit/stream_errors.h"

namespace iniedit {

namespace {
std::string_view ReasonSubject;
}  // namespace

void SetReasonSubject(std::string_view subject) { ReasonSubject = subject; }

void WriteReasonLine(const std::exception& failure) {
  const auto* const streamFailure = dynamic_cast<const EStreamError*>(&failure);
  // The pointer form of dynamic_cast gives null for other failures instead of throwing.
  if (streamFailure == nullptr || streamFailure->Reason().Text().empty()) return;
  const std::string_view path =
      streamFailure->Path().empty() ? ReasonSubject : std::string_view(streamFailure->Path());
  // Room for the longest path the system takes, and the reason.
  TFixedText<PATH_MAX + 256> line;
  line.Append("iniedit: ");
  // Only the path is filtered for a terminal; the line feed appended last must stay one.
  AppendShown(path, IsTerminal(2), [&line](std::string_view part) { line.Append(part); });
  line.Append(": ");
  line.Append(streamFailure->Reason().Text());
  line.Append("\n");
  WriteToStandardError(line.View());
}

}  // namespace iniedit
