#include "tests/run_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "tests/process.h"
#include "tests/temp_dir.h"

namespace {
// The address in the first line of a failure report differs from build to build:
// it must be 8 uppercase hexadecimal digits, and is replaced by ADDRESS so that
// everything else can be compared exactly.
std::string MaskAddress(const std::string& report) {
  static const std::regex address("^(Exception [^\n]* at )[0-9A-F]{8}\\.\n");
  return std::regex_replace(report, address, "$1ADDRESS.\n",
                            std::regex_constants::format_first_only);
}

std::vector<std::string> EntriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

void ExpectRuns(const std::vector<TRunCase>& cases, const std::string& fileName) {
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = dir.PathOf(fileName);
    // Others may enter and read, but only root may create files here.
    EXPECT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    if (c.Before) {
      WriteFileBytes(path, *c.Before);
      EXPECT_EQ(chmod(path.c_str(), c.Mode), 0);
    }
    std::vector<std::string> beside;
    for (const TBesideFile& file : c.Beside) {
      WriteFileBytes(dir.PathOf(file.Name), file.Bytes);
      EXPECT_EQ(chmod(dir.PathOf(file.Name).c_str(), file.Mode), 0);
      beside.push_back(file.Name);
    }
    TRunOptions options;
    options.WorkDir = dir.Path();
    options.Unprivileged = c.Unprivileged;
    options.Stdin = c.Stdin;
    const TRunResult result = RunIniedit(c.Args, options);
    EXPECT_EQ(result.Stdout, c.Stdout);
    EXPECT_EQ(MaskAddress(result.Stderr), c.Stderr);
    EXPECT_EQ(result.ExitStatus, c.ExitStatus);
    EXPECT_EQ(result.TermSignal, 0);
    for (const TBesideFile& file : c.Beside) {
      EXPECT_EQ(ReadFileBytes(dir.PathOf(file.Name)), file.Bytes) << file.Name;
    }
    if (c.After) beside.push_back(fileName);
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(EntriesOf(dir.Path()), beside);
    if (c.After) {
      EXPECT_EQ(ReadFileBytes(path), *c.After);
    }
  }
}
