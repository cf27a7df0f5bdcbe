// What a new user types, run through the built binary: each mistake with all that
// it gives (the file, or that none was made, standard output, standard error and
// the exit status), so that a run does what was meant or says why it could not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/run_table.h"
#include "tests/temp_dir.h"

using namespace std::string_literals;

namespace {

// Runs the built program and compares what each run leaves behind. Most cases are table rows for
// ExpectRuns, whose positional fields are the name, the file before, the arguments, the file
// after, standard output, standard error and the exit status, then optionally the unprivileged
// flag, the file mode and standard input. Cases that need a mount, a link, a terminal or a shell
// pipe set up their own TTempDir and rewire descriptors in BeforeExec. Settings differs from the
// form that a save writes, so a row that expects Settings afterwards also shows that the file was
// not rewritten.
const std::string Settings = "; Display settings\n[Main]\nColor = red\n\n[Network]\nHost = h\n";
// Settings as a save without further change would write it: the comment line dropped, no blanks
// around "=", and a blank line after each section, the last included. An added section therefore
// follows it directly, as in Normal + "[Other]\nk=v\n\n".
const std::string Normal = "[Main]\nColor=red\n\n[Network]\nHost=h\n\n";

// The failures that used to give the same message whatever their cause, each now
// followed by its reason.
TEST(MistakesE2ETest, EveryFailureSaysWhy) {
  // A file that cannot be created gives the exception report and its reason on standard error. One
  // that cannot be opened gives "Error: Open Ini File" on standard output with the reason on
  // standard error, except under --get, where both go to standard error. The reason repeats the
  // path as typed, so "f.ini/" keeps its slash.
  ExpectRuns({
      {"a directory that does not exist",
       std::nullopt,
       {"nodir/f.ini", "Main", "Color", "blue"},
       std::nullopt,
       "",
       "Exception EFCreateError in module <unknown> at ADDRESS.\nCannot create file "
       "nodir/f.ini.\niniedit: nodir/f.ini: No such file or directory\n",
       1},
      {.Name = "a new file where the user may not write",
       .Before = std::nullopt,
       .Args = {FileName, "Main", "Color", "blue"},
       .After = std::nullopt,
       .Stdout = "",
       .Stderr = "Exception EFCreateError in module <unknown> at ADDRESS.\nCannot create file "
                 "f.ini.\niniedit: f.ini: Permission denied\n",
       .ExitStatus = 1,
       .Unprivileged = true},
      {"a directory given as the file",
       std::nullopt,
       {".", "Main", "Color", "blue"},
       std::nullopt,
       "Error: Open Ini File .\n",
       "iniedit: .: Is a directory\n",
       1},
      {"a file with a slash after it",
       Settings,
       {"f.ini/", "Main", "Color", "blue"},
       Settings,
       "Error: Open Ini File f.ini/\n",
       "iniedit: f.ini/: Not a directory\n",
       1},
      {"a query of a directory",
       std::nullopt,
       {"--get", ".", "Main"},
       std::nullopt,
       "",
       "Error: Open Ini File .\niniedit: .: Is a directory\n",
       1},
  });
}

// A file system mounted read-only refuses even root: the file cannot be opened
// for writing, and no new file can be made beside it.
TEST(MistakesE2ETest, ReadOnlyFileSystemIsNamed) {
  TTempDir dir;
  const std::string mounted = dir.PathOf("ro");
  ASSERT_EQ(mkdir(mounted.c_str(), 0755), 0);
  // Written before the remount below, after which nothing can be created in the directory.
  WriteFileBytes(mounted + "/f.ini", Settings);
  // The order matters: a mount namespace of its own first, then "/" made private all the way down
  // so that the next mounts do not spread outside it, then the directory bound onto itself to
  // become a mount point, and last a remount, because a bind mount takes its read-only flag only
  // in a second call. The first step to fail ends the chain and skips the test, as happens without
  // the privilege to mount.
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(mounted.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    GTEST_SKIP() << "cannot mount a file system here";
  }
  // One name exists and the other does not; both must end in the same report, since neither
  // opening for writing nor creating is possible here.
  for (const std::string name : {"f.ini", "new.ini"}) {
    SCOPED_TRACE(name);
    const std::string path = mounted + "/" + name;
    ExpectReport(RunIniedit({path, "Main", "Color", "blue"}), "EFCreateError",
                 "Cannot create file " + path, path, "Read-only file system");
  }
  EXPECT_EQ(ReadFileBytes(mounted + "/f.ini"), Settings);
  // Neither new.ini nor any helper file was left beside the original.
  EXPECT_EQ(NamesIn(mounted), std::vector<std::string>{"f.ini"});
  // While the read-only mount stands, nothing beneath the directory can be deleted, so it goes
  // before dir leaves scope.
  umount(mounted.c_str());
}

// A link that leads back to itself is followed no further than the kernel would.
TEST(MistakesE2ETest, ALinkLoopIsNamed) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  // The relative target is looked up in the link's own directory, so f.ini points to f.ini and
  // every attempt to follow it fails with ELOOP.
  ASSERT_EQ(symlink("f.ini", path.c_str()), 0);
  const TRunResult result = RunIniedit({path, "Main", "Color", "blue"});
  EXPECT_EQ(result.Stdout, "Error: Open Ini File " + path + "\n");
  EXPECT_EQ(result.Stderr, "iniedit: " + path + ": Too many levels of symbolic links\n");
  EXPECT_EQ(result.ExitStatus, 1);
  // The link is still the only name: no new file was made beside it.
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{"f.ini"});
}

// Standard input has no path: the reason line names it.
TEST(MistakesE2ETest, AMergeFromADirectorySaysThatStandardInputIsOne) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, Settings);
  TRunOptions options;
  const std::string directory = dir.Path();
  // Opening a directory for reading succeeds; it is the first read that fails with EISDIR. That is
  // why the expected report is a stream read error and not a failure to open.
  options.BeforeExec = [directory] {
    const int opened = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    dup2(opened, 0);
  };
  ExpectReport(RunIniedit({"--merge", path}, options), "EReadError", "Stream read error",
               "standard input", "Is a directory");
  EXPECT_EQ(ReadFileBytes(path), Settings);
}

// --get puts nothing but data on standard output: v=$(iniedit --get ...) never
// catches a message.
TEST(MistakesE2ETest, AQueryToldWrongGetsItsMessageOnStandardError) {
  // An error in the arguments exits with 2. The message moves to standard error wherever --get
  // stands, even after the bad option, so the arguments as a whole decide the stream. The last row
  // is the counterpart: the same bad option without --get is reported on standard output.
  ExpectRuns({
      {"a key holding '='",
       Settings,
       {"--get", FileName, "Main", "Col=or"},
       Settings,
       "",
       "Error: Key name contains \"=\"\n",
       2},
      {"an unknown option after --get",
       Settings,
       {"--get", "--bogus", FileName, "Main"},
       Settings,
       "",
       "Error: Unknown option --bogus\n",
       2},
      {"an unknown option before --get",
       Settings,
       {"--bogus", "--get", FileName, "Main"},
       Settings,
       "",
       "Error: Unknown option --bogus\n",
       2},
      {"an option of the edits",
       Settings,
       {"--get", "--existing", FileName, "Main"},
       Settings,
       "",
       "Error: --get cannot be combined with --existing\n",
       2},
      {"an unknown option without --get stays on standard output",
       Settings,
       {"--bogus", FileName, "Main", "Color", "blue"},
       Settings,
       "Error: Unknown option --bogus\n",
       "",
       2},
  });
}

// A typo in a path or a name creates nothing with --existing, at each level; what
// exists is edited as usual.
TEST(MistakesE2ETest, ExistingCreatesNothing) {
  // Expected in two places: in the file after a real edit, and on standard output after the same
  // edit with -n, which leaves the file as Settings.
  const std::string blue = "[Main]\nColor=blue\n\n[Network]\nHost=h\n\n";
  // Each level also demands the ones before it. Plain --existing asks only for the file, so
  // section Other is added; =section refuses Mian but adds key Size to Main; =key refuses Colour
  // as well. What is missing exits with 1, a level that is not known with 2. In the refused merges
  // Color=blue comes before the missing name, yet the file stays Settings: a merge is applied
  // whole or not at all. With -n the refusal goes to standard error, as standard output is for the
  // previewed text.
  ExpectRuns({
      {"a missing file",
       std::nullopt,
       {"--existing", FileName, "Main", "Color", "blue"},
       std::nullopt,
       "Error: Missing Ini File f.ini\n",
       "",
       1},
      {"a missing file, named as the level",
       std::nullopt,
       {"--existing=file", FileName, "Main"},
       std::nullopt,
       "Error: Missing Ini File f.ini\n",
       "",
       1},
      {"a missing file, previewed: told on standard error",
       std::nullopt,
       {"-n", "--existing", FileName, "Main", "Color", "blue"},
       std::nullopt,
       "",
       "Error: Missing Ini File f.ini\n",
       1},
      {"a missing section at the file level is added",
       Settings,
       {"--existing", FileName, "Other", "k", "v"},
       Normal + "[Other]\nk=v\n\n",
       "",
       "",
       0},
      {"a missing section",
       Settings,
       {"--existing=section", FileName, "Mian", "Color", "blue"},
       Settings,
       "Error: Missing Section Mian\n",
       "",
       1},
      {"a missing section to remove",
       Settings,
       {"--existing=section", FileName, "Mian"},
       Settings,
       "Error: Missing Section Mian\n",
       "",
       1},
      {"a missing key at the section level is added",
       Settings,
       {"--existing=section", FileName, "Main", "Size", "12"},
       "[Main]\nColor=red\nSize=12\n\n[Network]\nHost=h\n\n",
       "",
       "",
       0},
      {"a missing key",
       Settings,
       {"--existing=key", FileName, "Main", "Colour", "blue"},
       Settings,
       "Error: Missing Key Colour\n",
       "",
       1},
      {"the section is looked at before the key",
       Settings,
       {"--existing=key", FileName, "Mian", "Colour", "blue"},
       Settings,
       "Error: Missing Section Mian\n",
       "",
       1},
      {"a missing key to remove",
       Settings,
       {"--existing=key", "--del", FileName, "Main", "Colour"},
       Settings,
       "Error: Missing Key Colour\n",
       "",
       1},
      {"a key that exists is set, with -v",
       Settings,
       {"-v", "--existing=key", FileName, "Main", "Color", "blue"},
       blue,
       "",
       "iniedit: f.ini: changed\n",
       0},
      {"a key that exists, previewed",
       Settings,
       {"-n", "--existing=key", FileName, "Main", "Color", "blue"},
       Settings,
       blue,
       "",
       0},
      {"a missing key of a merge",
       Settings,
       {"--existing=key", "--merge", FileName},
       Settings,
       "Error: Missing Key Port\n",
       "",
       1,
       false,
       0644,
       "[Main]\nColor=blue\n[Network]\nPort=1\n"},
      {"a missing section of a merge",
       Settings,
       {"--existing=section", "--merge", FileName},
       Settings,
       "Error: Missing Section Net\n",
       "",
       1,
       false,
       0644,
       "[Main]\nColor=blue\n[Net]\n"},
      {"a merge of what exists",
       Settings,
       {"--existing=key", "--merge", FileName},
       "[Main]\nColor=blue\n\n[Network]\nHost=g\n\n",
       "",
       "",
       0,
       false,
       0644,
       "[Main]\nColor=blue\n[Network]\nHost=g\n"},
      {"an unknown level",
       Settings,
       {"--existing=entry", FileName, "Main", "Color", "blue"},
       Settings,
       "Error: --existing takes file, section or key, not entry\n",
       "",
       2},
  });
}

// The default answers for a missing file, section or key, and the run then exits with 0. It does
// not hide a file that exists but cannot be loaded.
TEST(MistakesE2ETest, DefaultStandsForWhatIsMissing) {
  // An empty default still counts as given and prints an empty line. The s suffix on "[Main]\n\0"
  // keeps the NUL byte in the string; a plain literal would end before it and the file would load.
  // Where no single key is asked for there is nothing to stand in for, so a listing or a format
  // with a default exits with 2.
  ExpectRuns({
      {"a missing file",
       std::nullopt,
       {"--get", "--default=9", FileName, "Main", "Size"},
       std::nullopt,
       "9\n",
       "",
       0},
      {"a missing section",
       Settings,
       {"--get", "--default=9", FileName, "Mian", "Size"},
       Settings,
       "9\n",
       "",
       0},
      {"a missing key",
       Settings,
       {"--get", "--default=9", FileName, "Main", "Size"},
       Settings,
       "9\n",
       "",
       0},
      {"an empty default",
       Settings,
       {"--get", "--default=", FileName, "Main", "Size"},
       Settings,
       "\n",
       "",
       0},
      {"a key that exists",
       Settings,
       {"--get", "--default=9", FileName, "Main", "Color"},
       Settings,
       "red\n",
       "",
       0},
      {"a file that cannot be loaded is no missing one",
       "[Main]\n\0"s,
       {"--get", "--default=9", FileName, "Main", "Size"},
       "[Main]\n\0"s,
       "",
       "Error: Open Ini File f.ini\niniedit: f.ini: File holds a NUL byte\n",
       1},
      {"a listing has no default",
       Settings,
       {"--get", "--default=9", FileName, "Main"},
       Settings,
       "",
       "Error: --default needs a key\n",
       2},
      {"a format has no default",
       Settings,
       {"--get", "--format=lines", "--default=9", FileName, "Main"},
       Settings,
       "",
       "Error: --default needs a key\n",
       2},
      {"without --get",
       Settings,
       {"--default=9", FileName, "Main", "Size", "1"},
       Settings,
       "Error: --default needs --get\n",
       "",
       2},
  });
}

TEST(MistakesE2ETest, FormatIniPrintsTheNormalForm) {
  // Every line tests one rule of the printed form: top=1 stands before the first header and is
  // dropped, "x = 1" loses its blanks, bare and #kept stay as they are, and "; c" goes, which
  // leaves [B] empty. The second [A] shows how a repeated name is treated.
  const std::string file = "top=1\n[A]\nx = 1\nbare\n#kept\n[B]\n; c\n[A]\ny=2\n";
  // Without a section both [A] blocks are printed, not joined. With A named, only the last is, so
  // y=2 appears and x=1 does not. The file itself keeps its old layout in each row, since a query
  // does not write.
  ExpectRuns({
      {"every section, repeats included",
       file,
       {"--get", "--format=ini", FileName},
       file,
       "[A]\nx=1\nbare\n#kept\n\n[B]\n\n[A]\ny=2\n\n",
       "",
       0},
      {"a section: the last of its name",
       file,
       {"--get", "--format=ini", FileName, "A"},
       file,
       "[A]\ny=2\n\n",
       "",
       0},
      {"a missing section",
       file,
       {"--get", "--format=ini", FileName, "C"},
       file,
       "",
       "Error: Missing Section C\n",
       1},
      {"a key is one operand too many",
       file,
       {"--get", "--format=ini", FileName, "A", "y"},
       file,
       "",
       "Error: Too many arguments\n",
       2},
  });
}

// Runs the shell command line with the binary as $0, in dir.
TRunResult RunShell(const std::string& dir, const std::string& line) {
  TRunOptions options;
  options.WorkDir = dir;
  // With sh -c, the first argument after the command line becomes $0. The wrapper goes in front of
  // the binary, so "$0" in line starts the program under test, as often as the line needs it.
  options.Wrapper = {"sh", "-c", line};
  return RunIniedit({}, options);
}

// The section that --format=ini prints is what --merge takes: a section copied
// from one file to another, and configparser reads the text as the file.
TEST(MistakesE2ETest, FormatIniCopiesASectionThroughMerge) {
  TTempDir dir;
  // The blanks in "Port = 5432" show that the section passes through the pipe in normal form.
  WriteFileBytes(dir.PathOf("a.ini"), Settings + "[Net]\nPort = 5432\nHost=db\n");
  WriteFileBytes(dir.PathOf("b.ini"), "[Net]\nPort=1\nUser=me\n");
  // The shell reports the status of the last command in a pipe, here the merge. A failure of the
  // query would show in the standard error and in the contents of b.ini checked below.
  const TRunResult copy =
      RunShell(dir.Path(), "\"$0\" --get --format=ini a.ini Net | \"$0\" --merge b.ini");
  EXPECT_EQ(copy.Stdout, "");
  EXPECT_EQ(copy.Stderr, "");
  EXPECT_EQ(copy.ExitStatus, 0);
  // Port is replaced where it stood, User is kept because the fragment does not mention it, and
  // Host, new to this file, goes to the end of the section.
  EXPECT_EQ(ReadFileBytes(dir.PathOf("b.ini")), "[Net]\nPort=5432\nUser=me\nHost=db\n\n");

  // configparser lowercases keys unless optionxform is replaced, so Color would come back as
  // color. Turning interpolation off keeps "%" in values literal. Iterating over the parser also
  // yields its built-in DEFAULT section, which the condition leaves out.
  const TRunResult read = RunShell(
      dir.Path(),
      "\"$0\" --get --format=ini a.ini | python3 -c 'import configparser, sys\n"
      "p = configparser.ConfigParser(interpolation=None)\np.optionxform = str\n"
      "p.read_string(sys.stdin.read())\n"
      "print(\";\".join(s + \":\" + k + \"=\" + v for s in p for k, v in p[s].items() if s != "
      "\"DEFAULT\"))'");
  EXPECT_EQ(read.Stdout, "Main:Color=red;Network:Host=h;Net:Port=5432;Net:Host=db\n");
  EXPECT_EQ(read.ExitStatus, 0);
}

// A pseudo-terminal, and what the runs wrote to it; raw, so that a line feed
// arrives as it was written.
class TTerminal {
 public:
  // cfmakeraw clears output processing, without which the terminal would turn each "\n" into
  // "\r\n". A constructor cannot use the ASSERT macros, as they return from the function, so a
  // failure is recorded with ADD_FAILURE and the descriptors stay -1.
  TTerminal() {
    termios raw = {};
    cfmakeraw(&raw);
    if (openpty(&Master, &Slave, nullptr, &raw, nullptr) != 0) ADD_FAILURE() << "no terminal";
  }
  ~TTerminal() {
    close(Master);
    if (Slave >= 0) close(Slave);
  }
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;

  int SlaveEnd() const { return Slave; }

  // All that was written to the terminal; once no run has it open any more.
  std::string Written() {
    // As long as any descriptor of the slave end is open, a read of the master waits for more
    // instead of ending. Once the last one is closed, Linux lets the read fail after the remaining
    // bytes, so the loop stops on an error as well as on 0.
    close(Slave);
    // Tells the destructor that this end is closed already; a second close could hit an unrelated
    // descriptor that has since got the same number.
    Slave = -1;
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(Master, buffer, sizeof buffer)) > 0) text.append(buffer, got);
    return text;
  }

 private:
  int Master = -1;
  int Slave = -1;
};

// On a terminal, a name's control characters are shown as "?" (a crafted name
// cannot move the cursor or forge a line); to a pipe, the bytes stay exact.
TEST(MistakesE2ETest, NamesCannotTrickATerminal) {
  TTempDir dir;
  // Holds three control characters: escape, line feed and delete. Each becomes one "?", while the
  // printable rest of the escape sequence, "[2J", stays.
  const std::string crafted = "a\x1b[2J\nb\x7f.ini";
  const std::string shown = "a?[2J?b?.ini";
  const struct {
    std::string Name;
    std::vector<std::string> Args;
    int OnTerminal;  // the descriptor given the terminal; the other is a pipe
    std::string Terminal;
    std::string Piped;
  } rows[] = {
      {"a message on standard output",
       {"--existing", crafted, "S", "k", "v"},
       1,
       "Error: Missing Ini File " + shown + "\n",
       ""},
      {"the verbose line on standard error",
       {"-v", "-n", crafted, "S", "k", "v"},
       2,
       "iniedit: " + shown + ": would change\n",
       "[S]\nk=v\n\n"},
      {"the report and its reason on standard error",
       {"no\ndir/" + crafted, "S", "k", "v"},
       2,
       "Cannot create file no?dir/" + shown + ".\niniedit: no?dir/" + shown +
           ": No such file or directory\n",
       ""},
      {"an unknown option",
       {"--x\x1b]0;t\x07", crafted},
       1,
       "Error: Unknown option --x?]0;t?\n",
       ""},
      {"a message to a pipe is exact",
       {"--existing", crafted, "S", "k", "v"},
       2,
       "",
       "Error: Missing Ini File " + crafted + "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // A new terminal for each row, because Written closes the slave end.
    TTerminal terminal;
    TRunOptions options;
    options.WorkDir = dir.Path();
    const int slave = terminal.SlaveEnd();
    const int onTerminal = row.OnTerminal;
    // Runs in the child, where it puts the terminal in place of one output descriptor only. The
    // other stays a pipe and is read through result.
    options.BeforeExec = [slave, onTerminal] { dup2(slave, onTerminal); };
    const TRunResult result = RunIniedit(row.Args, options);
    std::string written = terminal.Written();
    // The report's first line names an address that differs from build to build.
    if (written.starts_with("Exception ")) written.erase(0, written.find('\n') + 1);
    EXPECT_EQ(written, row.Terminal);
    // The stream that was not on the terminal. In the last row this is standard output, which must
    // carry the crafted name byte for byte although standard error is a terminal.
    EXPECT_EQ(row.OnTerminal == 1 ? result.Stderr : result.Stdout, row.Piped);
  }
  // Each row is refused, is a preview or fails to create its file, so the directory must still be
  // empty.
  EXPECT_EQ(NamesIn(dir.Path()), std::vector<std::string>{});
}

// Typed at a terminal, a merge says what it waits for and how to end it; from a
// pipe it says nothing.
TEST(MistakesE2ETest, AMergeFromATerminalSaysHowToEndIt) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  int master = -1;
  int slave = -1;
  // Default settings this time, not raw: only in line mode does the terminal turn the Ctrl-D byte
  // into an end of file. In raw mode the program would read it as data and go on waiting.
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  TRunOptions options;
  options.BeforeExec = [slave] { dup2(slave, 0); };
  // Started without waiting, since the input is typed while the program runs.
  TRunningIniedit run = StartIniedit({"--merge", path}, options);
  close(slave);
  // The terminal's end of file at the start of a line, as Ctrl-D gives it.
  const std::string typed = "[S]\nk=v\n\x04";
  // Ctrl-D ends the input only on an empty line, hence the "\n" before "\x04"; in the middle of a
  // line it would just hand over the characters typed so far.
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  const TRunResult result = run.Wait();
  // Closed only after the run has ended: closing the master hangs up the terminal under a program
  // that is still reading.
  close(master);
  EXPECT_EQ(result.Stdout, "");
  EXPECT_EQ(result.Stderr,
            "iniedit: reading the INI text to merge from standard input; end it with Ctrl-D\n");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=v\n\n");

  // The counterpart: the same merge with its text from a pipe, and a new value for k to show that
  // it took effect.
  TRunOptions piped;
  piped.Stdin = "[S]\nk=w\n";
  ExpectSuccess(RunIniedit({"--merge", path}, piped));
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=w\n\n");
}

}  // namespace
