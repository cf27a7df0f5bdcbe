// Edits that keep the file's layout (-k): each row gives the file before, the
// arguments after -k and the file after, byte for byte; only the lines that the
// change concerns may differ. And a change that changes nothing writes nothing,
// in either form, whatever form the file is in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/run_table.h"
#include "tests/temp_dir.h"

namespace {

// One edit that keeps the layout, written as data. ExpectKeptLayouts turns it into a run. Before
// and After are whole file contents, so a row also pins the lines the edit must leave alone.
struct TLayoutCase {
  const char* Name;
  std::string Before;
  std::vector<std::string> Args;  // after -k: options, then the file's place, the rest
  std::string After;
};

// Builds a run for each row and hands them to ExpectRuns together. The rows leave out -k and the
// file name, which are put in here.
void ExpectKeptLayouts(const std::vector<TLayoutCase>& rows) {
  std::vector<TRunCase> runs;
  for (const TLayoutCase& row : rows) {
    std::vector<std::string> args = {"-k"};
    auto operands = row.Args.begin();
    // Leading arguments that start with a dash go ahead of the file name, and the rest follow it:
    // {"--del", "Main", "Size"} becomes -k --del, the file, Main Size. The split stops at the
    // first argument without a dash, so a row whose section name starts with one would have that
    // name placed among the options.
    for (; operands != row.Args.end() && operands->starts_with("-"); ++operands) {
      args.push_back(*operands);
    }
    args.push_back(FileName);
    args.insert(args.end(), operands, row.Args.end());
    runs.push_back({row.Name, row.Before, args, row.After, "", "", 0});
  }
  ExpectRuns(runs);
}

// Shared by rows of all the tests below, whose expected texts spell out its lines by hand, so a
// change here means changing those too. The text after "red" belongs to the value: Color holds
// "red   ; warm", semicolon included.
const std::string Commented =
    "; Display settings\n"
    "[Main]\n"
    "  Color = red   ; warm\n"
    "\n"
    "Size=10\n"
    "; sizes end here\n"
    "\n"
    "; the network\n"
    "[Network]\n"
    "Host = example.org\n";

// The new value replaces the old from its first to its last non-blank character, and the blanks
// around it stay: "k= old \t" becomes "k= new \t". In the first row "; warm" disappears because it
// is part of the value replaced.
TEST(LayoutE2ETest, SetsAValueInItsLine) {
  // A hex escape runs on through every hex digit that follows. The byte-order mark can stand
  // directly before "top" because 't' is not one; text starting with a digit or a to f would need
  // a separate literal.
  ExpectKeptLayouts({
      {"value with a trailing text, indentation and blanks around '='",
       Commented,
       {"Main", "Color", "blue"},
       "; Display settings\n[Main]\n  Color = blue\n\nSize=10\n; sizes end here\n\n"
       "; the network\n[Network]\nHost = example.org\n"},
      {"CR LF line ends", "[S]\r\nk = v\r\nx=1\r\n", {"S", "k", "w"}, "[S]\r\nk = w\r\nx=1\r\n"},
      {"lone CR line ends", "[S]\rk=v\rx=1\r", {"S", "k", "longer"}, "[S]\rk=longer\rx=1\r"},
      {"byte-order mark and lines before the first header",
       "\xEF\xBB\xBFtop=1\n# note\n[S]\nk=v\n",
       {"S", "k", "w"},
       "\xEF\xBB\xBFtop=1\n# note\n[S]\nk=w\n"},
      {"empty value: the new one goes after the blanks that follow '='",
       "[S]\nk =   \nx=1\n",
       {"S", "k", "v"},
       "[S]\nk =   v\nx=1\n"},
      {"empty value after '= '", "[S]\r\nk = \r\n", {"S", "k", "v"}, "[S]\r\nk = v\r\n"},
      {"empty value right after '='", "[S]\nk=", {"S", "k", "v"}, "[S]\nk=v"},
      {"value with trailing blanks", "[S]\nk= old \t\n", {"S", "k", "new"}, "[S]\nk= new \t\n"},
      {"no final line end", "[S]\nk=v", {"S", "k", "w"}, "[S]\nk=w"},
      {"two sections of one name: the last",
       "[S]\nk=1\n[S]\nk=2\n",
       {"S", "k", "3"},
       "[S]\nk=1\n[S]\nk=3\n"},
      {"two entries of one key: the last", "[S]\nk=1\nk=2\n", {"S", "k", "3"}, "[S]\nk=1\nk=3\n"},
      {"header with a trailing comment is no header",
       "[A] ; main settings\nk=v\n[B]\nx=1\n",
       {"B", "x", "2"},
       "[A] ; main settings\nk=v\n[B]\nx=2\n"},
      {"'#' lines are entries", "[S]\n#k=1\n", {"S", "#k", "2"}, "[S]\n#k=2\n"},
  });
}

// A new key goes after the section's last entry, or after the header if there is none, and takes
// the line end of the line before it. If that line has no end, it first gets the one used earlier
// in the file: "[a]\r\nx=1" becomes "[a]\r\nx=1\r\nk=v\r\n". A new section is set off by one blank
// line, which is added only when there is text before it and no blank line at the end already.
TEST(LayoutE2ETest, AddsEntriesAndSections) {
  ExpectKeptLayouts({
      {"new key before the section's trailing comments",
       Commented,
       {"Main", "Width", "5"},
       "; Display settings\n[Main]\n  Color = red   ; warm\n\nSize=10\nWidth=5\n; sizes end "
       "here\n\n"
       "; the network\n[Network]\nHost = example.org\n"},
      {"new key right after a header without lines",
       "[S]\n; c\n[T]\n",
       {"S", "k", "v"},
       "[S]\nk=v\n; c\n[T]\n"},
      {"new key with the line end of the line before",
       "[S]\r\nk=v\r\n\r\n[T]\r\n",
       {"S", "x", "1"},
       "[S]\r\nk=v\r\nx=1\r\n\r\n[T]\r\n"},
      {"new key after a last line without line end",
       "[S]\nk=v",
       {"S", "x", "1"},
       "[S]\nk=v\nx=1\n"},
      {"new key after a last line without line end, CR LF file",
       "[a]\r\nx=1",
       {"a", "k", "v"},
       "[a]\r\nx=1\r\nk=v\r\n"},
      {"new key after a last line without line end, CR file",
       "[a]\rx=1",
       {"a", "k", "v"},
       "[a]\rx=1\rk=v\r"},
      {"new section with the last line's line end",
       "[S]\nk=v\r\n",
       {"T", "x", "1"},
       "[S]\nk=v\r\n\r\n[T]\r\nx=1\r\n"},
      {"new section in a file of a byte-order mark alone",
       "\xEF\xBB\xBF",
       {"a", "k", "v"},
       "\xEF\xBB\xBF[a]\nk=v\n"},
      {"new section at the end, after a blank line",
       "[S]\nk=v\n",
       {"T", "x", "1"},
       "[S]\nk=v\n\n[T]\nx=1\n"},
      {"new section after a file that ends with a blank line",
       "[S]\nk=v\n\n",
       {"T", "x", "1"},
       "[S]\nk=v\n\n[T]\nx=1\n"},
      {"new section after a last line without line end",
       "[S]\nk=v",
       {"T", "x", "1"},
       "[S]\nk=v\n\n[T]\nx=1\n"},
      {"new section in a CR LF file",
       "[S]\r\nk=v\r\n",
       {"T", "x", "1"},
       "[S]\r\nk=v\r\n\r\n[T]\r\nx=1\r\n"},
      {"new section in an empty file", "", {"T", "x", "1"}, "[T]\nx=1\n"},
  });
}

// A section name alone removes the section; --del with a section and a key removes one entry.
// Removing Main takes its header through "Size=10", with the blank line between its entries, while
// the comments after its last entry stay, as they may belong to the next section.
TEST(LayoutE2ETest, RemovesEntriesAndSections) {
  ExpectKeptLayouts({
      {"a section, leaving the next one's leading comments",
       Commented,
       {"Main"},
       "; Display settings\n; sizes end here\n\n; the network\n[Network]\nHost = example.org\n"},
      {"the last section, with everything after it", Commented, {"Network"},
       "; Display settings\n[Main]\n  Color = red   ; warm\n\nSize=10\n; sizes end here\n\n"
       "; the network\n"},
      {"the last section of a name", "[S]\nk=1\n[S]\nk=2\n[T]\n", {"S"}, "[S]\nk=1\n[T]\n"},
      {"a key: its line alone", Commented, {"--del", "Main", "Size"},
       "; Display settings\n[Main]\n  Color = red   ; warm\n\n; sizes end here\n\n"
       "; the network\n[Network]\nHost = example.org\n"},
      {"a key in a CR LF file", "[S]\r\nk=v\r\nx=1\r\n", {"--del", "S", "k"}, "[S]\r\nx=1\r\n"},
      {"a last key without line end", "[S]\nx=1\nk=v", {"--del", "S", "k"}, "[S]\nx=1\n"},
  });
}

// A command that leaves the document as it was writes nothing, whatever the form:
// the file keeps its bytes, its inode and its times.
TEST(LayoutE2ETest, NoChangeWritesNothing) {
  const struct {
    const char* Name;
    std::vector<std::string> Args;  // before the file
    std::vector<std::string> Change;
  } rows[] = {
      {"the same value", {}, {"Main", "Color", "red   ; warm"}},
      {"the same value, layout kept", {"-k"}, {"Main", "Color", "red   ; warm"}},
      {"a missing section removed", {}, {"Other"}},
      {"a missing key removed", {"-k", "--del"}, {"Main", "Other"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TTempDir dir;
    const std::string path = dir.PathOf(FileName);
    WriteFileBytes(path, Commented);
    // Taken after the test's own write and before the run, so that a difference found later can
    // come only from the run.
    const struct stat before = StatusLongUnchanged(path);
    // The file's path goes between the two lists, so the last row runs as -k --del, the path, Main
    // Other.
    std::vector<std::string> args = row.Args;
    args.push_back(path);
    args.insert(args.end(), row.Change.begin(), row.Change.end());
    ExpectSuccess(RunIniedit(args));
    // This also guards the rows without -k, where a real write changes the layout: in the frame
    // tests such an edit leaves an extra blank line after the section.
    EXPECT_EQ(ReadFileBytes(path), Commented);
    // Comparing the bytes would miss a run that wrote the same content again; comparing with the
    // earlier status shows it.
    ExpectUnwritten(path, before);
  }
}

}  // namespace
