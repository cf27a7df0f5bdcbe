// The command's checks of its arguments: each refusal in its order, and the
// accepted arguments nearest to each refusal.
#include "app/command.h"

#include <gtest/gtest.h>

#include <string>

namespace iniedit {

namespace {

// Several rows break two rules at once, so that the expected message pins which check comes first:
// " k\n" has both a blank and a line break and must be refused for the break. Together they fix
// the order as path, section, line break in the key, its blanks, line break in the value, then "="
// in the key and the comment sign.
TEST(CheckArgumentsTest, RefusesInOrderAndAcceptsWhatReadsBack) {
  struct TCase {
    const char* Name;
    std::string Path;
    std::string Section;
    std::string Key;
    std::string Value;
    const char* Message;  // nullptr: accepted; otherwise refused with exit status 2
  };
  // The texts are compared whole, so a change of wording in CheckArguments has to be made here
  // too. The order of these constants is not the order of the checks: keyBreak is tested before
  // keyBlanks.
  const char* const noPath = "Error: Ini File name is empty";
  const char* const noSection = "Error: Section name is empty";
  const char* const sectionBreak = "Error: Section name contains a line break";
  const char* const sectionBlanks = "Error: Section name has surrounding blanks";
  const char* const keyBlanks = "Error: Key name has surrounding blanks";
  const char* const keyBreak = "Error: Key name contains a line break";
  const char* const valueBreak = "Error: Value contains a line break";
  const char* const keyEquals = "Error: Key name contains \"=\"";
  const char* const keyComment = "Error: Key name starts a comment";
  const char* const header = "Error: Key and value read as a section header";
  // The header rows turn on the line that key and value form together: "[k" and "v]" give "[k=v]",
  // which is refused, while "[k]" with no value gives "[k]=", which ends in "=" and is accepted. A
  // blank here includes the byte 0x01 but not 0x7F. When adding rows, mind that a hex escape takes
  // in every hex digit after it, so the text behind "\x7F" must not begin with a digit or a letter
  // from A to F.
  const TCase cases[] = {
      {"all empty", "", "", "", "", noPath},
      {"path first", "", "a\nb", "k=", "[v]", noPath},
      {"section second", "f", "", "k\n", "", noSection},
      {"LF in the section", "f", "a\nb", "", "", sectionBreak},
      {"CR in the section, before the key", "f", "a\r", "k\n", "", sectionBreak},
      {"blanks inside, '=' and brackets in the section", "f", "[a = b]", "k", "v", nullptr},
      {"space before the section", "f", " S", "", "", sectionBlanks},
      {"tab after the section, before a break in the key", "f", "S\t", "a\nb", "", sectionBlanks},
      {"byte 0x01 before the section", "f", "\x01S", "k", "v", sectionBlanks},
      {"byte 0x7F around the section is no blank", "f", "\x7FS\x7F", "k", "v", nullptr},
      {"no key: the value is not checked", "f", "S", "", "a\nb", nullptr},
      {"no key: nor does it read as a header", "f", "S", "", "[v]", nullptr},
      {"LF in the key", "f", "S", "a\nb", "v", keyBreak},
      {"LF after the key, before its blank", "f", "S", " k\n", "v", keyBreak},
      {"space before the key, before a break in the value", "f", "S", " k", "a\nb", keyBlanks},
      {"tab after the key, before its '='", "f", "S", "a=b\t", "v", keyBlanks},
      {"CR in the key, before the value", "f", "S", "a\r", "b\n", keyBreak},
      {"LF in the value", "f", "S", "k", "a\nb", valueBreak},
      {"CR in the value, before '=' in the key", "f", "S", "a=b", "\r", valueBreak},
      {"'=' in the key", "f", "S", "a=b", "v", keyEquals},
      {"'=' alone, before the comment", "f", "S", ";=", "", keyEquals},
      {"'=' in the value", "f", "S", "k", "a=b", nullptr},
      {"';' starts the key", "f", "S", ";k", "v", keyComment},
      {"blanks before ';'", "f", "S", " \t;[k", "v]", keyBlanks},
      {"';' inside the key", "f", "S", "k;", "v", nullptr},
      {"'#' starts the key", "f", "S", "#k", "v", nullptr},
      {"';' after a byte 0x7F", "f", "S", "\x7F;k", "v", nullptr},
      {"';' starts the value", "f", "S", "k", ";v", nullptr},
      {"'[' and ']' around the line", "f", "S", "[k", "v]", header},
      {"'[' alone and ']' alone", "f", "S", "[", "]", header},
      {"around the line before the value's blanks", "f", "S", "[k", "v]\t", header},
      {"no ']' at the end", "f", "S", "[k", "v", nullptr},
      {"line ends with '='", "f", "S", "[k]", "", nullptr},
      {"no '[' at the start", "f", "S", "k", "[v]", nullptr},
      {"']' before a byte 0x7F", "f", "S", "[k", "v]\x7F", nullptr},
      {"plain", "f", "S", "k", "v", nullptr},
      {"blanks inside the key and around the value", "f", "S", "a key", " a value ", nullptr},
      {"no value", "f", "S", "k", "", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto refusal = CheckArguments(c.Path, c.Section, c.Key, c.Value);
    // Message and status are joined into one string, so a single comparison covers both and a
    // failure shows them together: an empty path gives "Error: Ini File name is empty / exit 2".
    const std::string got =
        refusal ? std::string(refusal->Message) + " / exit " + std::to_string(refusal->Status)
                : "accepted";
    // The null test must come before the string is built, since a std::string cannot be made from
    // a null pointer.
    EXPECT_EQ(got, c.Message ? std::string(c.Message) + " / exit 2" : "accepted");
  }
}

}  // namespace

}  // namespace iniedit
