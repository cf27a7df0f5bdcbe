#include "ini/locale_selection.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "iniedit/hashed_string_list.h"

namespace iniedit {

namespace {

// Each row runs in a child of its own, as the selection happens once per process
// and changes the whole process's locale. The child's environment holds LANG alone;
// it looks up a non-ASCII key in other case in a list that ignores case, and tells
// the locale in force before and after the lookup, and the line found.
TEST(LocaleSelectionDeathTest, TheFirstLookupIgnoringCaseSelectsTheLocaleWhenAskedTo) {
  const struct {
    const char* Name;
    bool Deferred;
    const char* Expected;  // a regular expression over the child's standard error
  } rows[] = {
      {"asked for: selected at the lookup, which then upper-cases UTF-8", true,
       "^C, then C\\.UTF-8, found 0$"},
      {"not asked for: the program's locale stays", false, "^C, then C, found -1$"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EXIT(
        {
          clearenv();
          setenv("LANG", "C.UTF-8", 1);
          if (row.Deferred) DeferLocaleSelection();
          const std::string before = std::setlocale(LC_ALL, nullptr);
          THashedStringList list;
          list.AppendLine("größe=1");
          const int32_t found = list.IndexOfKey("GRÖßE");
          std::fprintf(stderr, "%s, then %s, found %d", before.c_str(),
                       std::setlocale(LC_ALL, nullptr), found);
          std::exit(0);
        },
        testing::ExitedWithCode(0), row.Expected);
  }
}

}  // namespace

}  // namespace iniedit
