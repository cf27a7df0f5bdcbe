// How a name is shown: on a terminal without its control characters, elsewhere
// byte for byte.
#include "app/shown_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace iniedit {

namespace {

std::string Shown(std::string_view text, bool toTerminal) {
  std::string shown;
  AppendShown(text, toTerminal, [&shown](std::string_view part) { shown.append(part); });
  return shown;
}

TEST(ShownTextTest, ControlCharactersBecomeQuestionMarksOnATerminal) {
  const struct {
    std::string Text;
    std::string OnTerminal;
  } cases[] = {
      {"", ""},           {"plain.ini", "plain.ini"}, {"\x1b[2J", "?[2J"},
      {"a\nb\r", "a?b?"}, {"\0\x1f \x7f"s, "?? ?"},   {"~\x80\xC3\xA9", "~\x80\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(Shown(c.Text, true), c.OnTerminal);
    EXPECT_EQ(Shown(c.Text, false), c.Text);
  }
}

}  // namespace

}  // namespace iniedit
