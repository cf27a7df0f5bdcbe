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

// Expected as the standard output of -h and --help, so a change to the program's help text has to
// be made here as well.
const std::string Usage =
    "iniedit sets, reads or removes the keys and sections of an INI file.\n"
    "Usage: iniedit [-n] [-k] [-v] file section [key [value]]\n"
    "       iniedit [-n] [-k] [-v] --del file section [key]\n"
    "       iniedit [-n] [-k] [-v] --merge file [section]\n"
    "       iniedit --get file [section [key]]\n"
    "       iniedit --get --format=sh file section\n"
    "       iniedit --get --format=lines file [section]\n"
    "       iniedit -h | --help\n"
    "       iniedit --version\n"
    "Options:\n"
    "  -n, --dry-run       print the text that would be written, and write nothing\n"
    "  -k, --keep-layout   keep the file's layout: write only the lines that change\n"
    "  -v, --verbose       tell on standard error whether the file changed\n"
    "      --del           remove the key (without one, the section)\n"
    "      --merge         merge the INI text on standard input, in one save\n"
    "      --get           print a value, the keys of a section, or the sections\n"
    "      --format=sh     with --get: print the section's entries as key='value'\n"
    "      --format=lines  with --get: print every entry as \"[section] key = value\"\n"
    "      --dialect=NAME  read and edit the file as its reader does: ini, python, auto\n"
    "  -h, --help          print this help\n"
    "      --version       print the version and the licence\n"
    "The manual: man iniedit\n";
// Comes with status 2 and on standard output in the rows that expect it, like the other refusals
// of the command line.
const std::string TooMany = "Error: Too many arguments\n";
// An edit prints this on standard output. --get and -n print it on standard error instead, because
// their standard output is the result itself. The status is 1 either way. The file name is part of
// the text, so it fits only runs on f.ini.
const std::string CannotOpen = "Error: Open Ini File f.ini\n";
// Deliberately not in the normal form: it has a comment, blanks around '=' and no blank line after
// the section. A run that writes it turns it into "[S]\nk=v\n\n" with the edit applied, so a row
// that expects Commented afterwards also shows that nothing was written back.
const std::string Commented = "; settings\n[S]\nk = v\n";
// The UTF-8 byte-order mark. A preview has to print it ahead of the first section when the file
// starts with it.
const std::string Mark = "\xEF\xBB\xBF";

// Options are taken from left to right until the file name, "--", a help option or an unknown
// option. Whichever comes first decides: "--help --bogus" prints the help with status 0, while "-x
// --help" reports -x with status 2. Once the file is named, "--help" and "-n" are an ordinary key
// and value.
TEST(CliE2ETest, OptionsComeBeforeTheFile) {
  // A row gives its name, the file before, the arguments, the file after, standard output,
  // standard error and the exit status. std::nullopt stands for no file, so a nullopt on both
  // sides checks that none was created. A conflict with --get names the other option as it was
  // typed, -k or --keep-layout, and the first of several. The conflict of --del and --merge is
  // worded in that order even when --merge was given first.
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
       "iniedit " INIEDIT_VERSION "\nLicense: MIT\n",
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
       "Error: --get cannot be combined with --del\n",
       "",
       2},
      {"--get and -n exclude each other, the option named as given",
       Commented,
       {"-n", "--get", FileName},
       Commented,
       "Error: --get cannot be combined with -n\n",
       "",
       2},
      {"--get and --keep-layout, the first of several named",
       Commented,
       {"--get", "--keep-layout", "--verbose", "--merge", FileName, "S"},
       Commented,
       "Error: --get cannot be combined with --keep-layout\n",
       "",
       2},
      {"--get and -k",
       Commented,
       {"-k", "--get", FileName},
       Commented,
       "Error: --get cannot be combined with -k\n",
       "",
       2},
      {"--get and -v",
       Commented,
       {"--get", "-v", FileName, "S", "k"},
       Commented,
       "Error: --get cannot be combined with -v\n",
       "",
       2},
      {"--del and --merge exclude each other",
       Commented,
       {"--merge", "--del", FileName, "S"},
       Commented,
       "Error: --del cannot be combined with --merge\n",
       "",
       2},
      {"--format needs --get",
       Commented,
       {"--format=sh", FileName, "S"},
       Commented,
       "Error: --format needs --get\n",
       "",
       2},
      {"an unknown format is an unknown option",
       Commented,
       {"--get", "--format=json", FileName, "S"},
       Commented,
       "Error: Unknown option --format=json\n",
       "",
       2},
      {"a format's value is no argument of its own",
       Commented,
       {"--get", "--format", "sh", FileName, "S"},
       Commented,
       "Error: Unknown option --format\n",
       "",
       2},
  });
  // Needs a call of its own because the file under test has another name, given as the second
  // argument. Without "--" before it, a name that starts with dashes would be refused as an
  // unknown option.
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

// The number of operands is checked before their content and before conflicts between options, so
// five empty operands give this error and not the one for an empty file name. The limit depends on
// the form: four for a set, three with --get or --del, two with --merge or with a format. Options
// do not count towards it, but empty operands do.
TEST(CliE2ETest, TooManyArgumentsComesFirst) {
  // The row with --get and --del has four operands, which a plain set would accept but neither of
  // these forms does, so the count is refused before the conflict is noticed. Five operands with
  // -n are refused like five without it: a preview has the limit of the edit it previews.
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
      {"a key with --format=sh",
       Commented,
       {"--get", "--format=sh", FileName, "S", "k"},
       Commented,
       TooMany,
       "",
       2},
      {"a key with --format=lines",
       Commented,
       {"--get", "--format=lines", FileName, "S", "k"},
       Commented,
       TooMany,
       "",
       2},
      {"a key with --merge", Commented, {"--merge", FileName, "S", "k"}, Commented, TooMany, "", 2},
  });
}

// A name with blanks at its ends would not read back as the same name, so it is refused before the
// file is touched or created. Control bytes such as \x01 count as blanks here. Values are not
// checked this way: " v " is accepted and written with both its blanks.
TEST(CliE2ETest, RefusesNamesWithSurroundingBlanks) {
  // Refused arguments are reported on standard output with status 2 even by --get. What a query
  // fails to find in the file goes to standard error with status 1.
  const std::string section = "Error: Section name has surrounding blanks\n";
  const std::string key = "Error: Key name has surrounding blanks\n";
  // Several rows break two rules at once to pin the order of the checks. Within one name a line
  // break is reported before blanks, so " a\nb" gives the line break error. Between operands the
  // section comes before the key and the key before the value: " S" with the key "a\nb" gives the
  // section error. In the key "a= " the blank is reported and not the '='.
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
  // Section A occurs twice and x twice within the later one, so a lookup has to take the last of
  // both: k gives 3 and not 2, x gives 5 and not 4. The keys listed for A are k and x, without the
  // j of the earlier section.
  const std::string file = "; c\n[A]\nk = 1\nbare\nj=\n=e\nk=2\n[B]\n[A]\nk=3\nx=4\nx=5\n";
  // An empty result and a missing one are told apart: B exists without lines and gives no output
  // with status 0, while C gives an error with status 1. In the key listing a bare line is left
  // out, but an empty key is printed as an empty line, hence "j\n\n". A value runs from the first
  // '=' with the blanks around it removed, so "k = a = b " gives "a = b". The s suffix on the NUL
  // texts keeps the bytes from the NUL on, where a plain literal would end.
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

// One run removes a single entry, found as a query finds it: the last one of that key in the last
// section of that name. Of k=1 in the first [S] and k=2 and k=3 in the second, only k=3 goes, and
// k=2 is then the value.
TEST(CliE2ETest, DelRemovesOneEntry) {
  // Removing what is not there succeeds silently with status 0, so a script can repeat a removal.
  // A bare line "k" is not an entry of the key k and stays. Without a key, --del removes the whole
  // section, as the plain form with two operands does.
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

// Standard output carries the text that would be written, so trouble with the file itself is told
// on standard error, where it cannot be taken for that text. Refused arguments stay on standard
// output, as they do for an edit.
TEST(CliE2ETest, DryRunPrintsTheTextAndTouchesNothing) {
  // The text printed is the whole file after the edit in its normal form: comments gone, no blanks
  // around '=', a blank line after a section. When the last section is removed the text is empty,
  // and the byte-order mark goes with it. A missing file is previewed as if it were empty, and is
  // not created.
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

// The operands alone choose the action: file and section remove the section, a key without a value
// sets the empty value, and a key with a value sets that value. An empty key removes the section
// even when a value follows it. Removing the only section leaves an empty file, not a missing one.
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

// Values that a shell would take apart unquoted: quotes, blanks, "$", backslashes.
const std::string ShellFile =
    "[S]\nquote = it's\nquotes='a' \"b\"\nblanks = a  b\t c\ndollar = $HOME $(id) `id`\n"
    "back = \\ \\\\n *\nempty =\nbare\nquote = it's 'twice'\n";

// A value is put in single quotes, and a quote inside it is written as '\'' : close, escaped
// quote, open again. So it's becomes 'it'\''s'. A repeated key is printed once, at the place of
// its first entry but with its last value, which is why quote comes first and holds "it's
// 'twice'".
TEST(CliE2ETest, FormatShPrintsEachKeyForTheShell) {
  // One key that cannot be a shell variable name makes the whole query fail with nothing on
  // standard output, even when good entries such as name=1 stand before it. A script therefore
  // never evaluates half a section. That failure is about the file's content and has status 1,
  // while leaving out the section is a refused command line with status 2.
  ExpectRuns({
      {"values quoted, each key once with its last value, bare line left out",
       ShellFile,
       {"--get", "--format=sh", FileName, "S"},
       ShellFile,
       "quote='it'\\''s '\\''twice'\\'''\nquotes=''\\''a'\\'' \"b\"'\nblanks='a  b\t c'\n"
       "dollar='$HOME $(id) `id`'\nback='\\ \\\\n *'\nempty=''\n",
       "",
       0},
      {"the last section of the name",
       "[S]\na=1\n[T]\n[S]\nb=2\n",
       {"--get", "--format=sh", FileName, "S"},
       "[S]\na=1\n[T]\n[S]\nb=2\n",
       "b='2'\n",
       "",
       0},
      {"a section without entries prints nothing",
       "[S]\nbare\n",
       {"--get", "--format=sh", FileName, "S"},
       "[S]\nbare\n",
       "",
       "",
       0},
      {"a key that is no shell name: nothing printed",
       "[S]\nname=1\nmy-key=2\n",
       {"--get", "--format=sh", FileName, "S"},
       "[S]\nname=1\nmy-key=2\n",
       "",
       "Error: Key is not a shell name my-key\n",
       1},
      {"an empty key is no shell name",
       "[S]\n=1\n",
       {"--get", "--format=sh", FileName, "S"},
       "[S]\n=1\n",
       "",
       "Error: Key is not a shell name \n",
       1},
      {"a key starting with a digit",
       "[S]\n1st=1\n",
       {"--get", "--format=sh", FileName, "S"},
       "[S]\n1st=1\n",
       "",
       "Error: Key is not a shell name 1st\n",
       1},
      {"missing section",
       "[S]\n",
       {"--get", "--format=sh", FileName, "T"},
       "[S]\n",
       "",
       "Error: Missing Section T\n",
       1},
      {"a section is needed",
       "[S]\n",
       {"--get", "--format=sh", FileName},
       "[S]\n",
       "Error: Section name is empty\n",
       "",
       2},
  });
}

// What a script gets: the output evaluated by the shell gives back every value's
// exact bytes.
TEST(CliE2ETest, FormatShEvaluatesBackToTheValues) {
  TTempDir dir;
  WriteFileBytes(dir.PathOf("f.ini"), ShellFile);
  TRunOptions options;
  options.WorkDir = dir.Path();
  // sh -c takes the words after the script as $0 and "$@", so the program and its arguments,
  // placed behind the wrapper, are run by the script itself. The assignment has the status of the
  // command inside it, so "|| exit" passes a failure on before eval runs. Quoting "$out" keeps the
  // line breaks and repeated blanks for eval.
  options.Wrapper = {"sh", "-c",
                     "out=$(\"$0\" \"$@\") || exit; eval \"$out\"; "
                     "printf '<%s>' \"$quote\" \"$quotes\" \"$blanks\" \"$dollar\" \"$back\" "
                     "\"$empty\""};
  const TRunResult result = RunIniedit({"--get", "--format=sh", "f.ini", "S"}, options);
  // printf repeats its format for each argument, so the brackets show where a value starts and
  // ends: the empty value appears as <>, and the double blank and the tab are still there. $HOME,
  // $(id) and `id` come back as plain text, which shows that eval expanded nothing.
  EXPECT_EQ(result.Stdout, "<it's 'twice'><'a' \"b\"><a  b\t c><$HOME $(id) `id`><\\ \\\\n *><>");
  EXPECT_EQ(result.Stderr, "");
  EXPECT_EQ(result.ExitStatus, 0);
}

// Unlike the shell form, this one prints repeated keys as often as they occur, so x appears with 1
// and with 2. Bare lines are left out, and so is k=0, which stands before the first section and
// has no section name to be printed with.
TEST(CliE2ETest, FormatLinesPrintsEveryEntryWithItsSection) {
  const std::string file = "; c\nk=0\n[A]\nx = 1\nbare\nx=2\n[B]\n[A]\ny = a = b\n=e\n";
  // Without a section both parts of A are printed; with one, only the last section of that name,
  // as in the other queries. The separator is " = " whatever the file has, so "x=2" is printed as
  // "[A] x = 2". An empty key leaves two blanks after the bracket, as in "[A]  = e".
  ExpectRuns({
      {"every section, repeats included",
       file,
       {"--get", "--format=lines", FileName},
       file,
       "[A] x = 1\n[A] x = 2\n[A] y = a = b\n[A]  = e\n",
       "",
       0},
      {"a section: the last of its name",
       file,
       {"--get", "--format=lines", FileName, "A"},
       file,
       "[A] y = a = b\n[A]  = e\n",
       "",
       0},
      {"a section without entries",
       file,
       {"--get", "--format=lines", FileName, "B"},
       file,
       "",
       "",
       0},
      {"missing section",
       file,
       {"--get", "--format=lines", FileName, "C"},
       file,
       "",
       "Error: Missing Section C\n",
       1},
      {"missing file",
       std::nullopt,
       {"--get", "--format=lines", FileName},
       std::nullopt,
       "",
       "Error: Missing Ini File f.ini\n",
       1},
  });
}

// The report goes to standard error and leaves standard output to the preview text, so -v and -n
// can be used together. Whether the file changed is judged by its entries and not by its layout:
// setting k to v in the commented file is "unchanged", and the file keeps its comment and its
// blanks.
TEST(CliE2ETest, VerboseTellsWhetherTheFileChanged) {
  const std::string normal = "[S]\nk=v\n\n";
  const std::string changed = "iniedit: f.ini: changed\n";
  const std::string unchanged = "iniedit: f.ini: unchanged\n";
  // A report is made only when the edit could be carried out. After a refused name or a file that
  // cannot be loaded, the error stands on standard output and standard error stays empty. A
  // missing file from which a section is removed counts as unchanged and is not created.
  ExpectRuns({
      {"a set that changes",
       normal,
       {"-v", FileName, "S", "k", "w"},
       "[S]\nk=w\n\n",
       "",
       changed,
       0},
      {"a set of the value the key has",
       normal,
       {"--verbose", FileName, "S", "k", "v"},
       normal,
       "",
       unchanged,
       0},
      {"the same set on a file that is not in the normal form",
       Commented,
       {"-v", FileName, "S", "k", "v"},
       Commented,
       "",
       unchanged,
       0},
      {"a missing section removed", normal, {"-v", FileName, "T"}, normal, "", unchanged, 0},
      {"a missing file with nothing to write: none created",
       std::nullopt,
       {"-v", FileName, "T"},
       std::nullopt,
       "",
       unchanged,
       0},
      {"a key removed", normal, {"-v", "--del", FileName, "S", "k"}, "[S]\n\n", "", changed, 0},
      {"a preview that would change",
       normal,
       {"-v", "-n", FileName, "S", "k", "w"},
       normal,
       "[S]\nk=w\n\n",
       "iniedit: f.ini: would change\n",
       0},
      {"a preview that would not change",
       normal,
       {"-n", "--verbose", FileName, "T"},
       normal,
       normal,
       "iniedit: f.ini: would not change\n",
       0},
      {"a refusal tells nothing more",
       normal,
       {"-v", FileName, "S", " k", "w"},
       normal,
       "Error: Key name has surrounding blanks\n",
       "",
       2},
      {"a file that cannot be loaded tells nothing more",
       normal,
       {"-v", FileName, "S", "k", "w"},
       normal,
       CannotOpen,
       "",
       1,
       true,
       0000},
  });
}

// The layout kept is the document's affair; here only that every form that writes
// takes the option, on files in the normal form, whose lines either layout writes
// alike.
TEST(CliE2ETest, KeepLayoutIsTakenByEveryFormThatWrites) {
  const std::string normal = "[S]\nk=v\nj=1\n\n";
  // The merge row names its fields because it also sets Stdin, which lies beyond those the other
  // rows fill by position. Its input holds only k, so j=1 has to survive the merge. In the last
  // row -k comes after the file name, is therefore a section name, and gets a new section at the
  // end.
  ExpectRuns({
      {"-k with a set", normal, {"-k", FileName, "S", "k", "w"}, "[S]\nk=w\nj=1\n\n", "", "", 0},
      {"--keep-layout with --del",
       normal,
       {"--keep-layout", "--del", FileName, "S", "k"},
       "[S]\nj=1\n\n",
       "",
       "",
       0},
      {"-k removing a missing section", normal, {"-k", FileName, "T"}, normal, "", "", 0},
      {"-k with a preview",
       normal,
       {"-k", "-n", FileName, "S", "j", "2"},
       normal,
       "[S]\nk=v\nj=2\n\n",
       "",
       0},
      {.Name = "-k with a merge",
       .Before = normal,
       .Args = {"-k", "--merge", FileName},
       .After = "[S]\nk=w\nj=1\n\n",
       .Stdout = "",
       .Stderr = "",
       .ExitStatus = 0,
       .Stdin = "[S]\nk=w\n"},
      {"-k after the file is a section",
       normal,
       {FileName, "-k", "k", "w"},
       normal + "[-k]\nk=w\n\n",
       "",
       "",
       0},
  });
}

// The file's status: a preview leaves even its times alone, and those of its
// directory.
struct TTimes {
  // Moves when the content is written or, for a directory, when an entry is added, removed or
  // renamed.
  timespec Modified;
  // Set by the system on changes to the content or the status and not settable through utimensat,
  // so it gives away a write even if the modification time were put back afterwards.
  timespec Changed;
};

TTimes TimesOf(const std::string& path) {
  const struct stat status = StatOf(path);
  return {status.st_mtim, status.st_ctim};
}

// timespec has no comparison of its own. This one sits in the unnamed namespace, where lookup from
// inside gtest's templates does not find it, so the test compares with == inside EXPECT_TRUE
// instead of using EXPECT_EQ.
bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(CliE2ETest, DryRunLeavesTheFileAndItsDirectoryAlone) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, Commented);
  // A fixed time in the past, so that a write during the run gives a clearly different time even
  // where the file system's clock is coarse. The first element is the access time, the second the
  // modification time.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
  // Comes after the file is created, because adding the entry sets the directory's modification
  // time anew.
  ASSERT_EQ(utimensat(AT_FDCWD, dir.Path().c_str(), old, 0), 0);
  // Read back only after both utimensat calls, since such a call itself moves the change time of
  // what it touches.
  const TTimes file = TimesOf(path);
  const TTimes directory = TimesOf(dir.Path());
  const TRunResult result = RunIniedit({"-n", path, "S", "k", "w"});
  EXPECT_EQ(result.Stdout, "[S]\nk=w\n\n");
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_TRUE(TimesOf(path).Modified == file.Modified);
  EXPECT_TRUE(TimesOf(path).Changed == file.Changed);
  // The directory gives away a temporary file that was created beside the target, even if it was
  // removed again before the program ended.
  EXPECT_TRUE(TimesOf(dir.Path()).Modified == directory.Modified);
  EXPECT_TRUE(TimesOf(dir.Path()).Changed == directory.Changed);
  EXPECT_EQ(ReadFileBytes(path), Commented);
}

// Whether the child has ended, without collecting it.
bool HasEnded(pid_t pid) {
  // With WNOHANG, waitid also returns 0 when the child is still running. Only si_pid tells the two
  // cases apart, so it has to start at zero.
  siginfo_t info = {};
  // WNOWAIT leaves an ended child to be collected, so that run.Wait() can still get its exit
  // status later.
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// A query and a preview never read a file while an edit holds it: they wait for
// its lock, then read what it left.
TEST(CliE2ETest, ReadersWaitForAnEditInProgress) {
  const std::vector<std::string> forms[] = {{"--get", "S", "k"}, {"-n", "S", "j", "1"}};
  // Matches forms by index. "new" appears in both, so a reader that did not wait and saw k=old
  // would fail the comparison.
  const std::string outputs[] = {"new\n", "[S]\nk=new\nj=1\n\n"};
  for (size_t i = 0; i < 2; ++i) {
    TTempDir dir;
    const std::string path = dir.PathOf("f.ini");
    WriteFileBytes(path, "[S]\nk=old\n");
    // O_CLOEXEC matters here: a child that inherited this descriptor would share the lock, and
    // close(held) below would then not release it while the child runs.
    const int held = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::vector<std::string> args = forms[i];
    // The file goes right behind the option: {"--get", "S", "k"} becomes --get, path, S, k.
    args.insert(args.begin() + 1, path);
    TRunningIniedit run = StartIniedit(args);
    // Gives the child time to reach the lock; one that did not wait would normally have ended by
    // then. A slow start cannot fail the check below, since a child that has not reached the lock
    // has not ended either.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(HasEnded(run.Pid()));
    // Written while the lock is still held, and released only by the close that follows. In the
    // opposite order the child could get the lock first and read the old text.
    WriteFileBytes(path, "[S]\nk=new\n");
    close(held);
    const TRunResult result = run.Wait();
    EXPECT_EQ(result.Stdout, outputs[i]);
    EXPECT_EQ(result.Stderr, "");
    EXPECT_EQ(result.ExitStatus, 0);
  }
}

}  // namespace
