// The git dialect's section names, which the differential test against git
// (tests/dialects/differential.py) cannot see apart from the index behind them:
// lookups by scan and by the index must agree on git's rule (the section in any
// case, the subsection exactly, an old-style [a.B] as a.b).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/dialect.h"

namespace iniedit {

namespace {

TEST(GitGrammarTest, SectionNamesCompareAsGitsByScanAndByIndex) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += "[Remote \"Sub" + std::to_string(i) + "\"]\n\turl = u\n";
  bytes += "[Old.Name]\n\tk = 1\n[core]\n\tk = 2\n";
  const std::unique_ptr<TSectionStore> store =
      TSectionStore::Load(TByteBuffer(bytes), GrammarOf(TIniDialect::Git));
  const int32_t added = store->Append("New.Sub.Dotted");
  const struct {
    const char* Name;
    int32_t Position;
  } rows[] = {
      {"remote.Sub7", 7},   {"REMOTE.Sub39", 39}, {"remote.sub7", -1},
      {"old.name", 40},     {"OLD.name", 40},     {"old.Name", -1},
      {"Core", 41},         {"core.", -1},        {"new.Sub.Dotted", added},
      {"new.sub.dotted", -1},
  };
  // Enough lookups of every name for the index to be built, which must answer as
  // the scans did.
  for (int round = 0; round < 20; ++round) {
    for (const auto& row : rows) {
      ASSERT_EQ(store->Find(row.Name), row.Position) << row.Name << ", round " << round;
    }
  }
  EXPECT_EQ(store->NameAt(added), "New \"Sub.Dotted\"");
  EXPECT_EQ(store->ReaderNameAt(7), "remote.Sub7");
  EXPECT_EQ(store->ReaderNameAt(40), "old.name");
}

}  // namespace

}  // namespace iniedit
