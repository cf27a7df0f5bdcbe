// PHP's arrays among a section's lines: which lines the reader keeps, and what
// a lookup of a name or an element finds, on the php grammar.
#include "ini/array_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"

namespace iniedit {

namespace {

std::unique_ptr<TSectionStore> PhpStore(const std::string& text) {
  return TSectionStore::Load(TByteBuffer(text), GrammarOf(TIniDialect::Php));
}

// The keys of the lines of the first section that the reader keeps, one a line.
std::string KeptKeys(TSectionStore& store) {
  std::string keys;
  ForEachKeptLine(store, 0, [&](std::string_view line) {
    keys.append(KeyOfLine(line).value_or("")).append("\n");
  });
  return keys;
}

TEST(ArrayEntriesTest, KeepsWhatTheLastValueOrTheElementsAfterItGive) {
  const struct {
    const char* Text;
    const char* Kept;
  } cases[] = {
      {"[s]\na[x] = 1\na[y] = 2\n", "a[x]\na[y]\n"},
      {"[s]\na[x] = 1\na = 2\n", "a\n"},
      {"[s]\na = 1\na[x] = 2\n", "a[x]\n"},
      {"[s]\na[y] = 0\na = 1\nk = 2\na[x] = 3\n", "k\na[x]\n"},
      {"[s]\na [x] = 1\na = 2\nb[x] = 3\n", "a\nb[x]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::unique_ptr<TSectionStore> store = PhpStore(c.Text);
    EXPECT_EQ(KeptKeys(*store), c.Kept);
  }
}

TEST(ArrayEntriesTest, TellsAnArrayAndAReplacedElement) {
  const std::unique_ptr<TSectionStore> store =
      PhpStore("[s]\na[y] = 0\na = 1\na[x] = 3\nb = 1\nb[x] = 2\nb = 3\n");
  EXPECT_EQ(ReadingOf(*store, 0, "a"), TArrayReading::Array);
  EXPECT_EQ(ReadingOf(*store, 0, "a[x]"), TArrayReading::Kept);
  EXPECT_EQ(ReadingOf(*store, 0, "a[y]"), TArrayReading::Gone);
  EXPECT_EQ(ReadingOf(*store, 0, "b"), TArrayReading::Kept);
  EXPECT_EQ(ReadingOf(*store, 0, "b[x]"), TArrayReading::Gone);
}

TEST(ArrayEntriesTest, MakesWayInAStoreChangedBefore) {
  // The elements added in this store are not in its bytes: a value set after
  // them still replaces them.
  const std::unique_ptr<TSectionStore> store = PhpStore("[s]\nk = 1\n");
  MakeWayFor(*store, 0, "a[x]");
  store->SetValue(0, "a[x]", "1");
  MakeWayFor(*store, 0, "a");
  store->SetValue(0, "a", "2");
  EXPECT_EQ(StoredLines(*store, 0), (std::vector<std::string>{"k=1", "a=2"}));
}

}  // namespace

}  // namespace iniedit
