// The command line beyond the edit: options before the file, help and version,
// the refusals of the command line and of names that would not read back, queries,
// the removal of one key and the preview, each run through the built binary as a
// user would run it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"
#include "tests/run_table.h"
#include "tests/temp_dir.h"

using namespace std::string_literals;

namespace {

const std::string Usage =
    "Usage: iniedit [-n | --dry-run] file section [key [value]]\n"
    "       iniedit [-n | --dry-run] --del file section [key]\n"
    "       iniedit --get file [section [key]]\n"
    "       iniedit -h | --help\n"
    "       iniedit --version\n"
    "The manual: man iniedit\n";
const std::string TooMany = "Error: Too many arguments\n";
const std::string CannotOpen = "Error: Open Ini File f.ini\n";
const std::string Commented = "; settings\n[S]\nk = v\n";
const std::string Mark = "\xEF\xBB\xBF";

TEST(CliE2ETest, OptionsComeBeforeTheFile) {
  ExpectRuns({
      {"-h", std::nullopt, {"-h"}, std::nullopt, Usage, "", 0},
      {"--help before operands creates nothing",
       std::nullopt,
       {"--help", "S", "K", "V"},
       std::nullopt,
       Usage,
       "",
       0},
      {"--help ends the options", Commented, {"--help", "--bogus"}, Commented, Usage, "", 0},
      {"--version",
       std::nullopt,
       {"--version"},
       std::nullopt,
       "iniedit " INIEDIT_VERSION "\n",
       "",
       0},
      {"unknown option",
       Commented,
       {"--bogus", FileName, "S", "k", "v"},
       Commented,
       "Error: Unknown option --bogus\n",
       "",
       2},
      {"an option's text with a value is unknown",
       std::nullopt,
       {"--dry-run=yes", FileName, "S"},
       std::nullopt,
       "Error: Unknown option --dry-run=yes\n",
       "",
       2},
      {"unknown option ends the options",
       std::nullopt,
       {"-x", "--help"},
       std::nullopt,
       "Error: Unknown option -x\n",
       "",
       2},
      {"nothing after the file is an option",
       Commented,
       {FileName, "S", "--help", "-n"},
       "[S]\nk=v\n--help=-n\n\n",
       "",
       "",
       0},
      {"'--' ends the options",
       Commented,
       {"--", FileName, "--get", "k", "v"},
       "[S]\nk=v\n\n[--get]\nk=v\n\n",
       "",
       "",
       0},
      {"'--' then no file",
       std::nullopt,
       {"--"},
       std::nullopt,
       "Error: Ini File name is empty\n",
       "",
       2},
      {"--get and --del exclude each other",
       Commented,
       {"--get", "--del", FileName, "S", "k"},
       Commented,
       "Error: --get cannot be combined with --del or --dry-run\n",
       "",
       2},
      {"--get and -n exclude each other",
       Commented,
       {"-n", "--get", FileName},
       Commented,
       "Error: --get cannot be combined with --del or --dry-run\n",
       "",
       2},
  });
  ExpectRuns({{"'--' before a dashed file name",
               std::nullopt,
               {"--", "--odd-name", "S", "k", "v"},
               "[S]\nk=v\n\n",
               "",
               "",
               0}},
             "--odd-name");
  ExpectRuns({{"a lone '-' names a file", "[S]\n", {"-", "S", "k", "v"}, "[S]\nk=v\n\n", "", "", 0},
              {"--get of a file named '-'",
               "[S]\nk=v\n",
               {"--get", "-", "S", "k"},
               "[S]\nk=v\n",
               "v\n",
               "",
               0}},
             "-");
}

TEST(CliE2ETest, TooManyArgumentsComesFirst) {
  ExpectRuns({
      {"five", Commented, {FileName, "S", "k", "v", "x"}, Commented, TooMany, "", 2},
      {"six, empty ones counted",
       Commented,
       {FileName, "S", "k", "v", "", ""},
       Commented,
       TooMany,
       "",
       2},
      {"before an empty path", std::nullopt, {"", "", "", "", ""}, std::nullopt, TooMany, "", 2},
      {"before a line break",
       Commented,
       {FileName, "a\nb", "k", "v", "x"},
       Commented,
       TooMany,
       "",
       2},
      {"before an option conflict",
       Commented,
       {"--get", "--del", FileName, "S", "k", "v"},
       Commented,
       TooMany,
       "",
       2},
      {"four with --get", Commented, {"--get", FileName, "S", "k", "v"}, Commented, TooMany, "", 2},
      {"four with --del", Commented, {"--del", FileName, "S", "k", "v"}, Commented, TooMany, "", 2},
      {"five with -n", Commented, {"-n", FileName, "S", "k", "v", "x"}, Commented, TooMany, "", 2},
  });
}

TEST(CliE2ETest, RefusesNamesWithSurroundingBlanks) {
  const std::string section = "Error: Section name has surrounding blanks\n";
  const std::string key = "Error: Key name has surrounding blanks\n";
  ExpectRuns({
      {"leading space in the section",
       Commented,
       {FileName, " S", "k", "v"},
       Commented,
       section,
       "",
       2},
      {"trailing space in the section",
       Commented,
       {FileName, "S ", "k", "v"},
       Commented,
       section,
       "",
       2},
      {"tab before the section", std::nullopt, {FileName, "\tS"}, std::nullopt, section, "", 2},
      {"control byte after the section", Commented, {FileName, "S\x01"}, Commented, section, "", 2},
      {"blanks only", Commented, {FileName, " "}, Commented, section, "", 2},
      {"after a line break in the section",
       Commented,
       {FileName, " a\nb"},
       Commented,
       "Error: Section name contains a line break\n",
       "",
       2},
      {"before a line break in the key",
       Commented,
       {FileName, " S", "a\nb", "v"},
       Commented,
       section,
       "",
       2},
      {"leading space in the key", Commented, {FileName, "S", " k", "v"}, Commented, key, "", 2},
      {"trailing space in the key",
       std::nullopt,
       {FileName, "S", "k ", "v"},
       std::nullopt,
       key,
       "",
       2},
      {"tab after the key", Commented, {FileName, "S", "k\t", "v"}, Commented, key, "", 2},
      {"after a line break in the key",
       Commented,
       {FileName, "S", "k\n ", "v"},
       Commented,
       "Error: Key name contains a line break\n",
       "",
       2},
      {"before a line break in the value",
       Commented,
       {FileName, "S", " k", "a\nb"},
       Commented,
       key,
       "",
       2},
      {"before '=' in the key", Commented, {FileName, "S", "a= ", "v"}, Commented, key, "", 2},
      {"in a removal of a key", Commented, {"--del", FileName, "S", " k"}, Commented, key, "", 2},
      {"in a query", Commented, {"--get", FileName, "S "}, Commented, section, "", 2},
      {"blanks inside names are kept",
       std::nullopt,
       {FileName, "a S", "a k", " v "},
       "[a S]\na k= v \n\n",
       "",
       "",
       0},
  });
}

TEST(CliE2ETest, GetPrintsWhatTheFileHolds) {
  const std::string file = "; c\n[A]\nk = 1\nbare\nj=\n=e\nk=2\n[B]\n[A]\nk=3\nx=4\nx=5\n";
  ExpectRuns({
      {"value of the last section's last entry",
       file,
       {"--get", FileName, "A", "x"},
       file,
       "5\n",
       "",
       0},
      {"the later section hides the earlier",
       file,
       {"--get", FileName, "A", "k"},
       file,
       "3\n",
       "",
       0},
      {"keys of the last section, each once",
       file,
       {"--get", FileName, "A"},
       file,
       "k\nx\n",
       "",
       0},
      {"sections, each once", file, {"--get", FileName}, file, "A\nB\n", "", 0},
      {"empty value, bare line and empty key",
       "[S]\nbare\nj=\n=e\n",
       {"--get", FileName, "S"},
       "[S]\nbare\nj=\n=e\n",
       "j\n\n",
       "",
       0},
      {"the empty value", "[S]\nj=\n", {"--get", FileName, "S", "j"}, "[S]\nj=\n", "\n", "", 0},
      {"a section without lines", file, {"--get", FileName, "B"}, file, "", "", 0},
      {"an empty file has no sections", "", {"--get", FileName}, "", "", "", 0},
      {"value with blanks and '='",
       "[S]\nk = a = b \n",
       {"--get", FileName, "S", "k"},
       "[S]\nk = a = b \n",
       "a = b\n",
       "",
       0},
      {"missing file: nothing created",
       std::nullopt,
       {"--get", FileName, "S", "k"},
       std::nullopt,
       "",
       "Error: Missing Ini File f.ini\n",
       1},
      {"missing section",
       file,
       {"--get", FileName, "C", "k"},
       file,
       "",
       "Error: Missing Section C\n",
       1},
      {"sections differ in case",
       file,
       {"--get", FileName, "a"},
       file,
       "",
       "Error: Missing Section a\n",
       1},
      {"missing key", file, {"--get", FileName, "A", "y"}, file, "", "Error: Missing Key y\n", 1},
      {"a bare line is no key",
       file,
       {"--get", FileName, "A", "bare"},
       file,
       "",
       "Error: Missing Key bare\n",
       1},
      {"NUL byte",
       "[S]\nk=v\n\0"s,
       {"--get", FileName, "S", "k"},
       "[S]\nk=v\n\0"s,
       "",
       CannotOpen,
       1},
      {"unreadable", Commented, {"--get", FileName}, Commented, "", CannotOpen, 1, true, 0000},
      {"a key needs a section",
       Commented,
       {"--get", FileName, "", "k"},
       Commented,
       "Error: Section name is empty\n",
       "",
       2},
      {"empty path",
       std::nullopt,
       {"--get", ""},
       std::nullopt,
       "Error: Ini File name is empty\n",
       "",
       2},
  });
}

TEST(CliE2ETest, DelRemovesOneEntry) {
  ExpectRuns({
      {"present key", Commented, {"--del", FileName, "S", "k"}, "[S]\n\n", "", "", 0},
      {"the last of a repeated key, in the last section",
       "[S]\nk=1\n\n[S]\nk=2\nj=0\nk=3\n\n",
       {"--del", FileName, "S", "k"},
       "[S]\nk=1\n\n[S]\nk=2\nj=0\n\n",
       "",
       "",
       0},
      {"a missing key changes nothing",
       "[S]\nk=1\n\n",
       {"--del", FileName, "S", "j"},
       "[S]\nk=1\n\n",
       "",
       "",
       0},
      {"a missing section changes nothing",
       "[S]\nk=1\n\n",
       {"--del", FileName, "T", "k"},
       "[S]\nk=1\n\n",
       "",
       "",
       0},
      {"a bare line is no key",
       "[S]\nk\n\n",
       {"--del", FileName, "S", "k"},
       "[S]\nk\n\n",
       "",
       "",
       0},
      {"without a key, the section",
       "[S]\nk=1\n\n[T]\n\n",
       {"--del", FileName, "S"},
       "[T]\n\n",
       "",
       "",
       0},
      {"unreadable",
       Commented,
       {"--del", FileName, "S", "k"},
       Commented,
       CannotOpen,
       "",
       1,
       true,
       0000},
  });
}

TEST(CliE2ETest, DryRunPrintsTheTextAndTouchesNothing) {
  ExpectRuns({
      {"commented file: printed normalised",
       Commented,
       {"--dry-run", FileName, "S", "k", "w"},
       Commented,
       "[S]\nk=w\n\n",
       "",
       0},
      {"-n",
       Commented,
       {"-n", FileName, "T", "t", "1"},
       Commented,
       "[S]\nk=v\n\n[T]\nt=1\n\n",
       "",
       0},
      {"byte-order mark included",
       Mark + "; c\n[S]\nk=1\n",
       {"-n", FileName, "S", "k", "2"},
       Mark + "; c\n[S]\nk=1\n",
       Mark + "[S]\nk=2\n\n",
       "",
       0},
      {"removing the last section prints nothing",
       Mark + "[S]\n",
       {"-n", FileName, "S"},
       Mark + "[S]\n",
       "",
       "",
       0},
      {"missing file: nothing created",
       std::nullopt,
       {"-n", FileName, "S", "k", "v"},
       std::nullopt,
       "[S]\nk=v\n\n",
       "",
       0},
      {"with --del",
       "[S]\nk=1\nj=2\n",
       {"-n", "--del", FileName, "S", "k"},
       "[S]\nk=1\nj=2\n",
       "[S]\nj=2\n\n",
       "",
       0},
      {"a text longer than the output buffer",
       "[S]\n" + std::string(300, 'a') + "=1\n",
       {"-n", FileName, "S", "k", "v"},
       "[S]\n" + std::string(300, 'a') + "=1\n",
       "[S]\n" + std::string(300, 'a') + "=1\nk=v\n\n",
       "",
       0},
      {"refusals stay on standard output",
       Commented,
       {"-n", FileName, "S", ";k", "v"},
       Commented,
       "Error: Key name starts a comment\n",
       "",
       2},
      {"NUL byte: told on standard error",
       "[S]\n\0"s,
       {"-n", FileName, "S", "k", "v"},
       "[S]\n\0"s,
       "",
       CannotOpen,
       1},
      {"unreadable: told on standard error",
       Commented,
       {"-n", FileName, "S", "k", "v"},
       Commented,
       "",
       CannotOpen,
       1,
       true,
       0000},
  });
}

TEST(CliE2ETest, TheEditFormsAreUnchanged) {
  ExpectRuns({
      {"set", Commented, {FileName, "S", "k", "w"}, "[S]\nk=w\n\n", "", "", 0},
      {"set the empty value", Commented, {FileName, "S", "k"}, "[S]\nk=\n\n", "", "", 0},
      {"remove a section", Commented, {FileName, "S"}, "", "", "", 0},
      {"empty key removes the section", Commented, {FileName, "S", "", "v"}, "", "", "", 0},
      {"a value that looks like an option",
       Commented,
       {FileName, "S", "k", "-1"},
       "[S]\nk=-1\n\n",
       "",
       "",
       0},
  });
}

// The file's status: a preview leaves even its times alone, and those of its
// directory.
struct TTimes {
  timespec Modified;
  timespec Changed;
};

TTimes TimesOf(const std::string& path) {
  const struct stat status = StatOf(path);
  return {status.st_mtim, status.st_ctim};
}

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(CliE2ETest, DryRunLeavesTheFileAndItsDirectoryAlone) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, Commented);
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, dir.Path().c_str(), old, 0), 0);
  const TTimes file = TimesOf(path);
  const TTimes directory = TimesOf(dir.Path());
  const TRunResult result = RunIniedit({"-n", path, "S", "k", "w"});
  EXPECT_EQ(result.Stdout, "[S]\nk=w\n\n");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_TRUE(TimesOf(path).Modified == file.Modified);
  EXPECT_TRUE(TimesOf(path).Changed == file.Changed);
  EXPECT_TRUE(TimesOf(dir.Path()).Modified == directory.Modified);
  EXPECT_TRUE(TimesOf(dir.Path()).Changed == directory.Changed);
  EXPECT_EQ(ReadFileBytes(path), Commented);
}

// Whether the child has ended, without collecting it.
bool HasEnded(pid_t pid) {
  siginfo_t info = {};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A query and a preview never read a file while an edit holds it: they wait for
// its lock, then read what it left.
TEST(CliE2ETest, ReadersWaitForAnEditInProgress) {
  const std::vector<std::string> forms[] = {{"--get", "S", "k"}, {"-n", "S", "j", "1"}};
  const std::string outputs[] = {"new\n", "[S]\nk=new\nj=1\n\n"};
  for (size_t i = 0; i < 2; ++i) {
    TTempDir dir;
    const std::string path = dir.PathOf("f.ini");
    WriteFileBytes(path, "[S]\nk=old\n");
    const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::vector<std::string> args = forms[i];
    args.insert(args.begin() + 1, path);
    TRunningIniedit run = StartIniedit(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(HasEnded(run.Pid()));
    WriteFileBytes(path, "[S]\nk=new\n");
    close(held);
    const TRunResult result = run.Wait();
    EXPECT_EQ(result.Stdout, outputs[i]);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitStatus, 0);
  }
}

}  // namespace
