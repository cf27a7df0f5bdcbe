// The built binary run as a user would run it, in a fresh directory per row: the
// file before, the arguments, and all that the user sees afterwards (the file's
// bytes, or that there is none and nothing else was left, standard output,
// standard error and the exit status).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/temp_dir.h"

using namespace std::string_literals;

namespace {

// The file every row works on, named relative to the directory the binary runs in,
// so that messages show it as given.
constexpr const char* FileName = "f.ini";

struct TCase {
  const char* Name;
  std::optional<std::string> Before;  // none: no file
  std::vector<std::string> Args;
  std::optional<std::string> After;  // none: no file, and nothing else either
  std::string Stdout;
  std::string Stderr;  // the report's address written as ADDRESS
  int ExitStatus;
  bool Unprivileged = false;  // run as user 65534, to whom root's permission bits apply
  mode_t Mode = 0644;         // of the file before the run
};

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
  return names;
}

void ExpectRuns(const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string path = dir.PathOf(FileName);
    // Others may enter and read, but only root may create files here.
    EXPECT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    if (c.Before) {
      WriteFileBytes(path, *c.Before);
      EXPECT_EQ(chmod(path.c_str(), c.Mode), 0);
    }
    TRunOptions options;
    options.WorkDir = dir.Path();
    options.Unprivileged = c.Unprivileged;
    const TRunResult result = RunIniedit(c.Args, options);
    EXPECT_EQ(result.Stdout, c.Stdout);
    EXPECT_EQ(MaskAddress(result.Stderr), c.Stderr);
    EXPECT_EQ(result.ExitStatus, c.ExitStatus);
    EXPECT_EQ(result.TermSignal, 0);
    if (c.After) {
      EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{FileName});
      EXPECT_EQ(ReadFileBytes(path), *c.After);
    } else {
      EXPECT_EQ(EntriesOf(dir.Path()), std::vector<std::string>{});
    }
  }
}

const std::string NoPath = "Error: Ini File name is empty\n";
const std::string NoSection = "Error: Section name is empty\n";
const std::string CannotOpen = "Error: Open Ini File f.ini\n";
const std::string Commented = "; settings\n[S]\nk = v\n";

TEST(CommandE2ETest, UsageMessagesChangeNothing) {
  ExpectRuns({
      {"no arguments", std::nullopt, {}, std::nullopt, NoPath, "", 2},
      {"empty path", Commented, {"", "S", "k", "v"}, Commented, NoPath, "", 2},
      {"only a path", std::nullopt, {FileName}, std::nullopt, NoSection, "", 2},
      {"empty section", Commented, {FileName, "", "k", "v"}, Commented, NoSection, "", 2},
  });
}

TEST(CommandE2ETest, RefusesArgumentsThatWouldNotReadBack) {
  ExpectRuns({
      {"line break in the section",
       Commented,
       {FileName, "a\nb", "k", "v"},
       Commented,
       "Error: Section name contains a line break\n",
       "",
       2},
      {"line break in the key",
       std::nullopt,
       {FileName, "S", "k\r", "v"},
       std::nullopt,
       "Error: Key name contains a line break\n",
       "",
       2},
      {"line break in the value",
       Commented,
       {FileName, "S", "k", "a\r\nb"},
       Commented,
       "Error: Value contains a line break\n",
       "",
       2},
      {"'=' in the key",
       Commented,
       {FileName, "S", "a=b", "v"},
       Commented,
       "Error: Key name contains \"=\"\n",
       "",
       2},
      {"key starts a comment",
       std::nullopt,
       {FileName, "S", " ;k", "v"},
       std::nullopt,
       "Error: Key name starts a comment\n",
       "",
       2},
      {"key and value read as a header",
       Commented,
       {FileName, "S", "[k", "v]"},
       Commented,
       "Error: Key and value read as a section header\n",
       "",
       2},
      {"no key: a line break in the value is ignored",
       "[S]\nk=v\n[T]\n",
       {FileName, "S", "", "a\nb"},
       "[T]\n\n",
       "",
       "",
       0},
      {"'#' starts the key", std::nullopt, {FileName, "S", "#k", "v"}, "[S]\n#k=v\n\n", "", "", 0},
      {"key and value without the closing ']'",
       std::nullopt,
       {FileName, "S", "[k", "v"},
       "[S]\n[k=v\n\n",
       "",
       "",
       0},
  });
}

TEST(CommandE2ETest, MakesOneChangeAndRewritesTheFile) {
  ExpectRuns({
      {"set in an absent file", std::nullopt, {FileName, "S", "k", "v"}, "[S]\nk=v\n\n", "", "", 0},
      {"drop from an absent file", std::nullopt, {FileName, "S"}, std::nullopt, "", "", 0},
      {"set in an empty file", "", {FileName, "S", "k", "v"}, "[S]\nk=v\n\n", "", "", 0},
      {"drop from an empty file", "", {FileName, "S"}, "", "", "", 0},
      {"key without a value", "[S]\nk=v\n", {FileName, "S", "k"}, "[S]\nk=\n\n", "", "", 0},
      {"empty key with a value drops the section",
       "[S]\nk=v\n[T]\nt=1\n",
       {FileName, "S", "", "v"},
       "[T]\nt=1\n\n",
       "",
       "",
       0},
      {"arguments after the fourth ignored",
       "[S]\nk=v\n",
       {FileName, "S", "k", "w", "x", "y"},
       "[S]\nk=w\n\n",
       "",
       "",
       0},
      {"set in place, the rest normalised",
       "; Display settings\n[Main]\nColor = red\nSize=10\n\n[Network]\nHost = example.org\n",
       {FileName, "Main", "Color", "blue"},
       "[Main]\nColor=blue\nSize=10\n\n[Network]\nHost=example.org\n\n",
       "",
       "",
       0},
      {"drop a missing section, the rest normalised",
       "top=1\n[S]\r\n k = v \r\n",
       {FileName, "T"},
       "[S]\nk=v\n\n",
       "",
       "",
       0},
      {"value stored byte for byte",
       std::nullopt,
       {FileName, "S", "k", " a = [b] ; c "},
       "[S]\nk= a = [b] ; c \n\n",
       "",
       "",
       0},
      {"the later of two sections and keys",
       "[S]\nk=1\n[S]\nk=2\nk=3\n",
       {FileName, "S", "k", "v"},
       "[S]\nk=1\n\n[S]\nk=2\nk=v\n\n",
       "",
       "",
       0},
  });
}

TEST(CommandE2ETest, NeverLosesBytesOfTheFile) {
  const std::string mark = "\xEF\xBB\xBF";
  ExpectRuns({
      {"NUL byte: refused, file untouched",
       "[S]\nk=v\n\0[T]\nt=1\n"s,
       {FileName, "S", "k", "w"},
       "[S]\nk=v\n\0[T]\nt=1\n"s,
       CannotOpen,
       "",
       1},
      {"byte-order mark kept",
       mark + "[S]\nk=1\n",
       {FileName, "S", "k", "2"},
       mark + "[S]\nk=2\n\n",
       "",
       "",
       0},
      {"unreadable file: untouched",
       Commented,
       {FileName, "S", "k", "w"},
       Commented,
       CannotOpen,
       "",
       1,
       true,
       0000},
      {"file that cannot be rewritten: untouched",
       Commented,
       {FileName, "S", "k", "w"},
       Commented,
       "",
       "Exception EFCreateError in module <unknown> at ADDRESS.\nCannot create file f.ini.\n",
       1,
       true,
       0444},
  });
}

}  // namespace
