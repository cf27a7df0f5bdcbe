// The query form: iniedit --get FILE [SECTION [KEY]] prints a value, the keys of a
// section or the names of the sections, each on a line of its own, and never
// writes, creates or holds the file.
//
// Its standard output carries only that data: what is missing, and a file that
// cannot be loaded, are told on standard error.
#pragma once

#include <cstdint>
#include <string>

namespace iniedit {

// Exit status of a query whose file, section or key is missing.
constexpr int32_t MissingExitStatus = 1;

// Loads the file at path for reading only (a shared lock, let go at once) and
// prints, for a key, its value; for a section alone, each of its keys once, in the
// order of their first entries; for neither, each section name once, in the order
// of first appearance. Where names repeat, the last section and the last entry are
// the ones read, as everywhere. Ends the process: with status 0, MissingExitStatus
// after "Error: Missing Ini File ", "Error: Missing Section " or "Error: Missing
// Key " and the name, or with the message of a failed load (command_steps.h). A
// failure to write the output is not caught.
// Requires: the arguments passed CheckArguments, or the path alone CheckPath.
[[noreturn]] void RunQuery(const std::string& path, const std::string& section,
                           const std::string& key);

}  // namespace iniedit
