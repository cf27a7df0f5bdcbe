// MySQL's directives where the differential test seldom or never goes: how the
// reader cuts a directive's path, and how deep it follows files. my_print_defaults
// settled the rows.
#include "ini/included_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iniedit/dialect.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {

struct TDirectiveCase {
  const char* Name;
  std::string Line;
  bool Ended;
  std::vector<std::string> Paths;
  std::string Reason;  // why the reader stops there, or none
};

TEST(IncludedFilesTest, DirectivesNameWhatTheReaderReads) {
  const TDirectiveCase rows[] = {
      {"blanks around the path go", "  !include \t a b.cnf \t", true, {"a b.cnf"}, ""},
      {"\"#\" is part of the path", "!include x.cnf # c", true, {"x.cnf # c"}, ""},
      {"the last byte of a last line without a break is taken for one",
       "!include x.cnf",
       false,
       {"x.cn"},
       ""},
      {"so a one-byte path is none", "!include x", false, {}, "an !include that names no file"},
      {"a directive without a path stops the reading",
       "!include",
       true,
       {},
       "an !include that names no file"},
      {"unless it ends the file: then it is no directive", "!include", false, {}, ""},
      {"other directives are passed by", "!includex x.cnf", true, {}, ""},
      {"directives are written in small letters", "!INCLUDE x.cnf", true, {}, ""},
      {"a missing directory stops the reading",
       "!includedir /nonexistent/d",
       true,
       {},
       "an !includedir of a missing directory"},
  };
  for (const TDirectiveCase& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> paths;
    EXPECT_EQ(GrammarOf(TIniDialect::Mysql).Included(row.Line, row.Ended, paths), row.Reason);
    EXPECT_EQ(paths, row.Paths);
  }
}

TEST(IncludedFilesTest, FollowsTenFilesDeepAndKnowsWhoGaveALineLast) {
  // f1.cnf includes f2.cnf, which includes f3.cnf, and so on: the reader reads
  // the file it was asked for and ten more.
  TTempDir dir;
  for (int i = 1; i <= 12; ++i) {
    WriteFileBytes(dir.PathOf("f" + std::to_string(i) + ".cnf"),
                   "[g]\nk" + std::to_string(i) + " = 1\nk = " + std::to_string(i) + "\n!include " +
                       dir.PathOf("f" + std::to_string(i + 1) + ".cnf") + "\n");
  }
  const std::string text = "[g]\nk = 0\n!include " + dir.PathOf("f1.cnf") + "\nlast = 1\n";
  const auto included = TIncludedFiles::Read(GrammarOf(TIniDialect::Mysql), text);
  ASSERT_NE(included, nullptr);
  const std::string read = included->ReaderText(text);
  EXPECT_NE(read.find("k10 = 1\n"), read.npos);
  EXPECT_EQ(read.find("k11 = 1\n"), read.npos);
  EXPECT_EQ(included->LastGivers(text, {{"G", "K"}, {"g", "last"}, {"g", ""}, {"h", ""}}),
            (std::vector<std::string>{dir.PathOf("f10.cnf"), "", "", ""}));
}

}  // namespace

}  // namespace iniedit
