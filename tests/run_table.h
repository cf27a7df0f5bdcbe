// Test support: a table of runs of the built binary, each in a fresh directory:
// the file before, the arguments (and standard input), and all that the user sees afterwards (the
// file's bytes, or that there is none and nothing else was left, standard output,
// standard error and the exit status).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The file every row works on unless a table names another, relative to the
// directory the binary runs in, so that messages show it as given.
constexpr const char* FileName = "f.ini";

// A file beside the row's file, which the run must leave as it was.
struct TBesideFile {
  std::string Name;
  std::string Bytes;
  mode_t Mode = 0644;
};

struct TRunCase {
  const char* Name;
  std::optional<std::string> Before;  // none: no file
  std::vector<std::string> Args;
  std::optional<std::string> After;  // none: no file, and nothing else either
  std::string Stdout;
  std::string Stderr;  // the report's address written as ADDRESS
  int ExitStatus;
  bool Unprivileged = false;  // run as user 65534, to whom root's permission bits apply
  mode_t Mode = 0644;         // of the file before the run
  std::optional<std::string> Stdin = std::nullopt;  // none: the test's own standard input
  std::vector<TBesideFile> Beside = {};             // such as the files it includes
};

// Runs every row, on a file named fileName.
void ExpectRuns(const std::vector<TRunCase>& cases, const std::string& fileName = FileName);
