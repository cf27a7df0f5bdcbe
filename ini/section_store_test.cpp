// The section store: what a file's bytes are written as once loaded, how much of
// that text the store takes to be the file's already (a save leaves that part
// alone, so it must never be claimed beyond the first difference), and the
// lookups, whether by scan or by index.
#include "ini/section_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "files/text_sink.h"
#include "iniedit/hashed_string_list.h"

namespace iniedit {

namespace {

class TStringSink final : public TTextSink {
 public:
  TStringSink() : TTextSink(4) {}
  std::string Text;

 protected:
  void Flush(std::string_view bytes) override { Text.append(bytes); }
};

std::unique_ptr<TSectionStore> Loaded(std::string_view bytes) {
  return TSectionStore::Load(TByteBuffer(bytes), 0);
}

std::string TextOf(const TSectionStore& store, int64_t from = 0) {
  TStringSink sink;
  store.AppendText(sink, from);
  sink.Finish();
  return sink.Text;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()),
                                           b.begin())
                                 .first -
                             a.begin());
}

TEST(TSectionStoreTest, WrittenTextRepeatsTheFileUpToTheFirstDifference) {
  const struct {
    const char* Name;
    std::string File;
    std::string Written;
    int64_t Unchanged;
  } rows[] = {
      {"empty", "", "", 0},
      {"written form", "[a]\nk=v\n\n[b]\n\n[]\n\n", "[a]\nk=v\n\n[b]\n\n[]\n\n", 18},
      {"no empty line at the end", "[a]\nk=v\n", "[a]\nk=v\n\n", 8},
      {"no line feed at the end", "[a]\nk=v", "[a]\nk=v\n\n", 4},
      {"header at the end", "[a]\n\n[b]", "[a]\n\n[b]\n\n", 5},
      {"comment first", "; c\n[a]\n\n", "[a]\n\n", 0},
      {"line before the first header", "x=1\n[a]\n\n", "[a]\n\n", 0},
      {"blanks in the second section", "[a]\nk=v\n\n[b]\nk = v\n\n", "[a]\nk=v\n\n[b]\nk=v\n\n", 13},
      {"blanks in a header", "[a]\n\n[ b ]\nk=v\n\n", "[a]\n\n[b]\nk=v\n\n", 5},
      {"carriage returns", "[a]\r\nk=v\r\n\r\n", "[a]\nk=v\n\n", 0},
      {"lone carriage return", "[a]\nk=v\rx=y\n\n", "[a]\nk=v\nx=y\n\n", 4},
      {"empty line inside a section", "[a]\nk=v\n\nx=y\n\n", "[a]\nk=v\nx=y\n\n", 8},
      {"two empty lines", "[a]\n\n\n[b]\n\n", "[a]\n\n[b]\n\n", 4},
      {"empty lines, then a line", "[a]\n\n\n]\n\n", "[a]\n]\n\n", 4},
      {"no empty line between sections", "[a]\n[b]\n\n", "[a]\n\n[b]\n\n", 4},
      {"comment inside", "[a]\nk=v\n;c\nx=y\n\n", "[a]\nk=v\nx=y\n\n", 8},
      {"blank line of spaces", "[a]\n  \n", "[a]\n\n", 4},
      {"only blanks", " \n\n", "", 0},
      {"bare lines and empty keys", "[a]\nbare\n=v\nk=\n\n", "[a]\nbare\n=v\nk=\n\n", 16},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto store = Loaded(row.File);
    const std::string written = TextOf(*store);
    EXPECT_EQ(written, row.Written);
    EXPECT_EQ(store->TextSize(), static_cast<int64_t>(written.size()));
    EXPECT_EQ(store->UnchangedSize(), row.Unchanged);
    EXPECT_LE(static_cast<size_t>(store->UnchangedSize()), CommonPrefix(written, row.File));
    for (int64_t from = 0; from <= static_cast<int64_t>(written.size()); ++from) {
      EXPECT_EQ(TextOf(*store, from), written.substr(static_cast<size_t>(from))) << from;
    }
  }
}

// A section whose list is made, or which moves because one before it goes, ends
// the part taken to be the file's; after a save only listed sections do.
TEST(TSectionStoreTest, ChangesEndTheUnchangedPart) {
  const std::string file = "[a]\nk=v\n\n[b]\nk=v\n\n[c]\n\n";
  auto store = Loaded(file);
  store->Entries(1);
  EXPECT_EQ(store->UnchangedSize(), 9);
  EXPECT_EQ(TextOf(*store), file);
  store->Entries(1).AppendLine("x=y");
  store->MarkSaved();
  EXPECT_EQ(store->UnchangedSize(), 9);
  store->Remove(0);
  EXPECT_EQ(store->UnchangedSize(), 0);
  EXPECT_EQ(TextOf(*store), "[b]\nk=v\nx=y\n\n[c]\n\n");
  store->MarkSaved();
  EXPECT_EQ(store->UnchangedSize(), 0);

  store = Loaded(file);
  store->Append("d");
  EXPECT_EQ(store->UnchangedSize(), static_cast<int64_t>(file.size()));
  store->MarkUnknown();
  EXPECT_EQ(store->UnchangedSize(), 0);
}

// Listing every section of a file, whose lines then share the file's bytes,
// changes nothing in what is read or written.
TEST(TSectionStoreTest, ListedSectionsKeepTheirLines) {
  const std::string file = "; top\n[a]\n k = v \nbare\n\n[ b ]\r\n=x\n[]\n";
  auto store = Loaded(file);
  const std::string before = TextOf(*store);
  std::vector<std::string> lines;
  for (int32_t i = 0; i < store->Count(); ++i) {
    store->ForEachLine(i, [&](std::string_view line) { lines.emplace_back(line); });
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"k=v", "bare", "=x"}));
  for (int32_t i = 0; i < store->Count(); ++i) store->Entries(i);
  EXPECT_EQ(store->Entries(0).LineAt(0), "k=v");
  EXPECT_EQ(store->NameAt(1), "b");
  EXPECT_EQ(TextOf(*store), before);
  EXPECT_EQ(before, "[a]\nk=v\nbare\n\n[b]\n=x\n\n[]\n\n");
}

// Lookups find the last section of a name, by scan at first and by index from
// the second lookup on, and both follow appends and removals.
TEST(TSectionStoreTest, FindsTheLastSectionOfAName) {
  auto store = Loaded("[a]\n\n[b]\n\n[a]\n\n[c]\n\n");
  const auto expectFinds = [&](std::string_view name, int32_t position) {
    for (int lookup = 0; lookup < 3; ++lookup) EXPECT_EQ(store->Find(name), position) << name;
  };
  expectFinds("a", 2);
  expectFinds("b", 1);
  expectFinds("missing", -1);
  expectFinds("", -1);
  store->Remove(2);
  expectFinds("a", 0);
  expectFinds("c", 2);
  EXPECT_EQ(store->Append("a"), 3);
  expectFinds("a", 3);
  EXPECT_EQ(store->Append(""), 4);
  expectFinds("", 4);
  EXPECT_EQ(store->NameAt(3), "a");
}

// A section gets its list for key lookups at the second lookup in a row, and keeps
// it; a removal forgets which section was asked about.
TEST(TSectionStoreTest, ListForLookupsAtTheSecondLookupInARow) {
  auto store = Loaded("[a]\nk=1\n\n[b]\nk=2\n\n[c]\n\n");
  EXPECT_EQ(store->ListForLookups(0), nullptr);
  EXPECT_EQ(store->ListForLookups(1), nullptr);
  THashedStringList* entries = store->ListForLookups(1);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->LineAt(entries->IndexOfKey("k")), "k=2");
  EXPECT_EQ(store->ListForLookups(0), nullptr);
  EXPECT_EQ(store->ListForLookups(1), entries);
  EXPECT_EQ(store->ListForLookups(2), nullptr);
  store->Remove(0);
  EXPECT_EQ(store->ListForLookups(1), nullptr);
  EXPECT_EQ(store->ListForLookups(0), entries);
}

}  // namespace

}  // namespace iniedit
