// Shell names and quoting, checked byte for byte; the e2e tests run the quoted
// output through a real shell.
#include "app/shell_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace iniedit {

namespace {

TEST(ShellTextTest, NamesAreThoseTheShellAssigns) {
  const struct {
    std::string Text;
    bool Name;
  } cases[] = {
      {"", false},
      {"a", true},
      {"_", true},
      {"Z9_", true},
      {"_1", true},
      {"1a", false},
      {"a-b", false},
      {"a b", false},
      {"a.b", false},
      {"a=", false},
      {"\xC3\xA9", false},
      {"a\xC3\xA9", false},
      {"a\0b"s, false},
      // The bytes next to the ranges, first and later.
      {"@", false},
      {"[", false},
      {"`", false},
      {"{", false},
      {"a@", false},
      {"a[", false},
      {"a`", false},
      {"a{", false},
      {"a/", false},
      {"a:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(IsShellName(c.Text), c.Name);
  }
}

TEST(ShellTextTest, QuotesEveryByteButTheQuoteAsItIs) {
  const struct {
    std::string Text;
    std::string Quoted;
  } cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"''", "''\\'''\\'''"},
      {" $HOME \"x\" `y` \\ * ", "' $HOME \"x\" `y` \\ * '"},
      {"\xC3\xA9\x7F", "'\xC3\xA9\x7F'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ShellQuoted(c.Text), c.Quoted);
  }
}

}  // namespace

}  // namespace iniedit
