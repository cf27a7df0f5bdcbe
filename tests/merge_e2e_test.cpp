// --merge: the entries of an INI text on standard input set in one file in one
// save, and the fragments it refuses, which leave the file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/run_table.h"
#include "tests/temp_dir.h"

using namespace std::string_literals;

namespace {

// A merge of fragment into a file holding before.
TRunCase Merge(const char* name, std::optional<std::string> before, std::string fragment,
               std::vector<std::string> args, std::optional<std::string> after,
               std::string stdoutText, int exitStatus) {
  return {.Name = name,
          .Before = std::move(before),
          .Args = std::move(args),
          .After = std::move(after),
          .Stdout = std::move(stdoutText),
          .Stderr = "",
          .ExitStatus = exitStatus,
          .Stdin = std::move(fragment)};
}

const std::string Twice = "; c\n[A]\nx=1\n[B]\ny=1\n[A]\nx=2\n";

TEST(MergeE2ETest, SetsEveryEntryInOneSave) {
  ExpectRuns({
      Merge("sections in the fragment's order, into the last of a repeated name", Twice,
            "[A]\nx=3\nz=1\n[C]\nc=1\n[B]\ny=2\n", {"--merge", FileName},
            "[A]\nx=1\n\n[B]\ny=2\n\n[A]\nx=3\nz=1\n\n[C]\nc=1\n\n", "", 0),
      Merge("a section repeated in the fragment; a key repeated: the last value stays",
            "[A]\nx=1\n", "[A]\nx=2\n[B]\n[A]\nx=3\nw=1\n", {"--merge", FileName},
            "[A]\nx=3\nw=1\n\n[B]\n\n", "", 0),
      Merge("read as a file is: comments, blanks, CR LF, blanks around names", "[A]\n",
            "; c\r\n\r\n[ A ]\r\n  k  =  a b  \r\n# = x\r\n", {"--merge", FileName},
            "[A]\nk=a b\n#=x\n\n", "", 0),
      Merge("entries before the first header go to the section given", "[A]\nx=1\n",
            "x=2\nn=1\n[B]\nb=1\n", {"--merge", FileName, "A"}, "[A]\nx=2\nn=1\n\n[B]\nb=1\n\n", "",
            0),
      Merge("a section given but no entries before the first header: not created", "[A]\n",
            "[B]\nb=1\n", {"--merge", FileName, "N"}, "[A]\n\n[B]\nb=1\n\n", "", 0),
      Merge("a byte-order mark is no part of the first line", "[A]\nx=1\n", "\xEF\xBB\xBFx=2\n",
            {"--merge", FileName, "A"}, "[A]\nx=2\n\n", "", 0),
      Merge("the layout kept", Twice, "[B]\ny=2\n[D]\nd=1\n", {"-k", "--merge", FileName},
            "; c\n[A]\nx=1\n[B]\ny=2\n[A]\nx=2\n\n[D]\nd=1\n", "", 0),
      Merge("a missing file is created", std::nullopt, "[A]\nx=1\n", {"--merge", FileName},
            "[A]\nx=1\n\n", "", 0),
      Merge("an empty fragment, a missing file: none created", std::nullopt, "",
            {"--merge", FileName}, std::nullopt, "", 0),
      Merge("a preview prints the text and leaves the file", Twice, "[B]\ny=2\n",
            {"-n", "--merge", FileName}, Twice, "[A]\nx=1\n\n[B]\ny=2\n\n[A]\nx=2\n\n", 0),
  });
  ExpectRuns({{.Name = "told when verbose",
               .Before = "[A]\nx=1\n\n",
               .Args = {"-v", "--merge", FileName},
               .After = "[A]\nx=2\n\n",
               .Stdout = "",
               .Stderr = "iniedit: f.ini: changed\n",
               .ExitStatus = 0,
               .Stdin = "[A]\nx=2\n"},
              {.Name = "nothing written when every entry holds its value already",
               .Before = "[A]\nx=1\n\n",
               .Args = {"-v", "--merge", FileName},
               .After = "[A]\nx=1\n\n",
               .Stdout = "",
               .Stderr = "iniedit: f.ini: unchanged\n",
               .ExitStatus = 0,
               .Stdin = "[A]\nx=1\n"}});
}

// A refused fragment changes nothing, even where its problem comes after entries
// that could be set, and refuses before the file is loaded.
TEST(MergeE2ETest, RefusesAFragmentWholeAndChangesNothing) {
  const std::string keyEmpty = "Error: Key name is empty\n";
  ExpectRuns({
      Merge("entries before the first header without a section", Twice, "x=9\n[A]\ny=1\n",
            {"--merge", FileName}, Twice, "Error: Entry before the first section in the fragment\n",
            2),
      Merge("a line without '=' before the first header", Twice, "note\n[A]\n",
            {"--merge", FileName}, Twice, "Error: Line without \"=\" in the fragment: note\n", 2),
      Merge("a line without '=' in a section, after good entries", Twice, "[A]\nx=9\n[B]\n  a b \n",
            {"--merge", FileName}, Twice, "Error: Line without \"=\" in the fragment: a b\n", 2),
      Merge("an empty section name", Twice, "[A]\nx=9\n[ ]\nk=v\n", {"--merge", FileName}, Twice,
            "Error: Section name is empty\n", 2),
      Merge("an empty key", Twice, "[A]\nx=9\n = v\n", {"--merge", FileName}, Twice, keyEmpty, 2),
      Merge("an empty key before the first header, with a section", Twice, "=v\n",
            {"--merge", FileName, "A"}, Twice, keyEmpty, 2),
      Merge("a NUL byte", Twice, "[A]\nx=9\0\n"s, {"--merge", FileName}, Twice,
            "Error: The fragment holds a NUL byte\n", 2),
      Merge("a NUL byte, previewed: refused on standard output", Twice, "\0"s,
            {"-n", "--merge", FileName}, Twice, "Error: The fragment holds a NUL byte\n", 2),
      Merge("the section given is checked first", Twice, "=v\n", {"--merge", FileName, " A"}, Twice,
            "Error: Section name has surrounding blanks\n", 2),
      Merge("a refused fragment creates no file", std::nullopt, "x=1\n", {"--merge", FileName},
            std::nullopt, "Error: Entry before the first section in the fragment\n", 2),
      Merge("no file named", std::nullopt, "[A]\n", {"--merge"}, std::nullopt,
            "Error: Ini File name is empty\n", 2),
  });
  ExpectRuns({{.Name = "a file that cannot be loaded",
               .Before = Twice,
               .Args = {"--merge", FileName},
               .After = Twice,
               .Stdout = "Error: Open Ini File f.ini\n",
               .Stderr = "iniedit: f.ini: Permission denied\n",
               .ExitStatus = 1,
               .Unprivileged = true,
               .Mode = 0000,
               .Stdin = "[A]\nx=9\n"}});
}

// Whether the process is blocked in a read of its standard input.
bool ReadingStandardInput(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string descriptor;
  call >> number >> descriptor;
  return number == SYS_read && descriptor == "0x0";
}

// Ctrl-C while a merge waits for the rest of its fragment ends the run by the
// signal, the file untouched: what came until then is not taken for the whole.
TEST(MergeE2ETest, AnInterruptWhileTheFragmentIsReadChangesNothing) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, Twice);
  int input[2];
  ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
  ASSERT_EQ(write(input[1], "[A]\nx=9\n", 8), 8);
  TRunOptions options;
  options.BeforeExec = [&] { dup2(input[0], 0); };
  TRunningIniedit run = StartIniedit({"--merge", path}, options);
  close(input[0]);
  for (int tries = 0; tries < 10000 && !ReadingStandardInput(run.Pid()); ++tries) usleep(1000);
  kill(run.Pid(), SIGINT);
  const TRunResult result = run.Wait();
  close(input[1]);
  EXPECT_EQ(result.Stdout, "");
  EXPECT_TRUE(result.Stderr.starts_with("Exception EControlC in module "));
  EXPECT_TRUE(result.Stderr.ends_with("\nControl-C hit.\n")) << result.Stderr;
  EXPECT_EQ(result.TermSignal, SIGINT);
  EXPECT_EQ(ReadFileBytes(path), Twice);
}

// A merge holds a long value of its fragment twice at most: in the fragment as
// read, and in the document. Built as a line and then copied into the document,
// it was held three times, which an address space of 2.5 times the value plus
// room for the program (a run needs about 4 MB of its own) does not hold.
TEST(MergeE2ETest, HoldsALongValueTwice) {
#if defined(INIEDIT_SANITIZED)
  GTEST_SKIP() << "the address sanitizer needs address space of its own";
#endif
  TTempDir dir;
  const size_t valueSize = 32 << 20;
  const std::string value(valueSize, 'x');
  const std::string fragmentPath = dir.PathOf("fragment.ini");
  WriteFileBytes(fragmentPath, "[s]\nk=" + value + "\n");
  const std::string path = dir.PathOf("f.ini");
  const struct {
    const char* Name;
    std::string Before;
    std::string After;
  } rows[] = {
      {"a new key", "[s]\nk0=v\n", "[s]\nk0=v\nk=" + value + "\n\n"},
      {"a key of the file", "[s]\nk=v\n", "[s]\nk=" + value + "\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(path, row.Before);
    TRunOptions options;
    const char* fragment = fragmentPath.c_str();
    options.BeforeExec = [fragment] {
      const rlim_t limit = valueSize * 5 / 2 + (8 << 20);
      const rlimit lowered = {limit, limit};
      setrlimit(RLIMIT_AS, &lowered);
      const int input = open(fragment, O_RDONLY);
      dup2(input, 0);
      close(input);
    };
    const TRunResult result = RunIniedit({"--merge", path}, options);
    EXPECT_EQ(result.Stdout, "");
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_TRUE(ReadFileBytes(path) == row.After);
  }
}

}  // namespace
