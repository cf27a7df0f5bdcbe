// The steps that every form of the command shares: printing its lines, a message
// that ends the run, loading the document under the one guard that turns a
// failure to load into a message, telling what is missing, and telling whether
// the file changed.
//
// Every line is checked as soon as it is written (CheckOutput), so that a run whose
// output cannot be written stops at the first line lost and reports it.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/text_channel.h"
#include "iniedit/ini_file.h"

namespace iniedit {

// Exit statuses of a file that could not be loaded, or that another process kept
// locked, and of a file, section or key that is missing where it must exist.
constexpr int32_t OpenExitStatus = 1;
constexpr int32_t LockExitStatus = 1;
constexpr int32_t MissingExitStatus = 1;

// Prints text as one line on standard output, then checks the output (CheckOutput
// raises EInOutError or an interrupt's failure).
void EmitLine(std::string_view text);

// Prints message as one line on channel and ends the process with status. The
// subject, when given, follows the message on the same line, shown as on the
// channel's descriptor (app/shown_text.h). The two are written as they are,
// without joining them first: the message may report that memory ran out. When
// cause is given, the reason line of that failure follows on standard error
// (app/reason_line.h). Throws what CheckOutput throws, instead of ending, when the
// line cannot be written.
[[noreturn]] void EmitMessage(TextChannel& channel, std::string_view message, int32_t status,
                              std::string_view subject = {}, const std::exception* cause = nullptr);

// What can be missing.
enum class TMissing { File, Section, Key };

// Prints "Error: Missing Ini File ", "Error: Missing Section " or "Error: Missing
// Key ", as what says, and name, on channel, and ends the process with
// MissingExitStatus (as EmitMessage).
[[noreturn]] void ReportMissing(TextChannel& channel, TMissing what, std::string_view name);

// Builds the document for path with access, layout and dialect, waiting its turn for the
// file's lock. A lock that stays taken ends the run with "Error: Lock Ini File "
// and the path on messages; any other failure whatsoever, out of memory included,
// ends it with "Error: Open Ini File " and the path; either message is followed by
// the failure's reason line. An interrupt that arrived
// while the document was built is raised before the guard ends, so it too is a
// failure to load, and ends the process by its signal after the message.
std::unique_ptr<TIniFile> LoadDocument(const std::string& path, TIniAccess access,
                                       TextChannel& messages,
                                       TIniLayout layout = TIniLayout::Normal,
                                       TIniDialect dialect = TIniDialect::Ini);

// What a verbose run tells about its file once the change is done.
enum class TChangeOutcome {
  Changed,         // the save wrote to the file
  Unchanged,       // the file held the text already: nothing was written
  WouldChange,     // a dry run's text differs from the file
  WouldNotChange,  // a dry run's text is what the file holds
};

// Prints "iniedit: ", path (shown as on standard error), ": " and the outcome
// ("changed", "unchanged", "would change", "would not change") as one line on
// standard error, then checks the output as EmitLine does.
void ReportOutcome(std::string_view path, TChangeOutcome outcome);
// Tells on standard error, as "iniedit: PATH: dialect NAME", the dialect that
// --dialect=auto chose for path.
void ReportDialect(std::string_view path, TIniDialect dialect);

}  // namespace iniedit
