// The built binary run as a user would run it, in a fresh directory per row: the
// file before, the arguments, and all that the user sees afterwards (the file's
// bytes, or that there is none and nothing else was left, standard output,
// standard error and the exit status).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/run_table.h"

using namespace std::string_literals;

namespace {

// A missing first argument and an empty one both end in this message. It is expected on standard
// output with exit status 2, while standard error stays empty.
const std::string NoPath = "Error: Ini File name is empty\n";
const std::string NoSection = "Error: Section name is empty\n";
// A failure to open is told in two places: this line on standard output and the reason, such as
// "Permission denied", on standard error, with status 1. The file name is spelled out here, so it
// must stay the same text as FileName.
const std::string CannotOpen = "Error: Open Ini File f.ini\n";
// The comment and the blanks around "=" would both be lost in a rewrite, so finding these bytes
// after a run shows that the file was not written anew.
const std::string Commented = "; settings\n[S]\nk = v\n";

// The path is checked before the section. Rows whose file is std::nullopt before and after also
// check that a refused run creates none.
TEST(CommandE2ETest, UsageMessagesChangeNothing) {
  ExpectRuns({
      {"no arguments", std::nullopt, {}, std::nullopt, NoPath, "", 2},
      {"empty path", Commented, {"", "S", "k", "v"}, Commented, NoPath, "", 2},
      {"only a path", std::nullopt, {FileName}, std::nullopt, NoSection, "", 2},
      {"empty section", Commented, {FileName, "", "k", "v"}, Commented, NoSection, "", 2},
  });
}

// Key and value are judged together: "[k" with "v]" would be stored as "[k=v]", a header, while
// "[k" with "v" gives "[k=v" and is accepted. With an empty key the value is not checked, since
// the run drops the section.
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
       {FileName, "S", ";k", "v"},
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

// A change writes the whole file anew: comments and the blanks around "=" go, and an empty line
// follows each section. A run that changes nothing leaves even CR LF line ends alone. Of repeated
// names the last is edited, so "k=3" becomes "k=v" and "k=2" stays.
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
      {"set in place, the rest normalised",
       "; Display settings\n[Main]\nColor = red\nSize=10\n\n[Network]\nHost = example.org\n",
       {FileName, "Main", "Color", "blue"},
       "[Main]\nColor=blue\nSize=10\n\n[Network]\nHost=example.org\n\n",
       "",
       "",
       0},
      {"drop a missing section: nothing changes, nothing is written",
       "top=1\n[S]\r\n k = v \r\n",
       {FileName, "T"},
       "top=1\n[S]\r\n k = v \r\n",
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
  // The s suffix builds the string with its full length; without it the text would end at the NUL
  // byte. Mode 0000 makes reading fail, while 0444 lets the file be read and fails only the
  // writing, hence the different messages.
  ExpectRuns({
      {"NUL byte: refused, file untouched",
       "[S]\nk=v\n\0[T]\nt=1\n"s,
       {FileName, "S", "k", "w"},
       "[S]\nk=v\n\0[T]\nt=1\n"s,
       CannotOpen,
       "iniedit: f.ini: File holds a NUL byte\n",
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
       "iniedit: f.ini: Permission denied\n",
       1,
       true,
       0000},
      {"file that cannot be rewritten: untouched",
       Commented,
       {FileName, "S", "k", "w"},
       Commented,
       "",
       "Exception EFCreateError in module <unknown> at ADDRESS.\nCannot create file f.ini.\n"
       "iniedit: f.ini: Permission denied\n",
       1,
       true,
       0444},
  });
}

}  // namespace
