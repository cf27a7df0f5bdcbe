// The git dialect's rules where the differential test against git
// (tests/dialects/differential.py) cannot tell which of the store's ways of
// looking found a line: lookups by scan, by a search of the bytes and by the
// index must agree on git's names (the section in any case, the subsection
// exactly, an old-style [a.B] as a.b) and on its lines (a lone CR ends none).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "tests/string_sink.h"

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

std::unique_ptr<TSectionStore> GitStore(std::string_view bytes) {
  return TSectionStore::Load(TByteBuffer(bytes), GrammarOf(TIniDialect::Git));
}

std::string GitKeptText(const TSectionStore& store) {
  TStringSink sink;
  store.AppendText(sink, 0, TIniLayout::Keep);
  sink.Finish();
  return sink.Text;
}

TEST(GitGrammarTest, AValueEndsAtItsFirstCommentMarkWhereverItStands) {
  // Values of every length around the 16 bytes that are looked at together,
  // the mark at every place, and none.
  const TIniGrammar& grammar = GrammarOf(TIniDialect::Git);
  for (size_t size = 0; size <= 40; ++size) {
    const std::string value(size, 'v');
    EXPECT_EQ(grammar.Read("\tk = " + value).Value, value) << size;
    for (size_t mark = 0; mark < size; ++mark) {
      for (const char comment : {'#', ';'}) {
        std::string line = "\tk = " + value;
        line[line.size() - size + mark] = comment;
        ASSERT_EQ(grammar.Read(line).Value, value.substr(0, mark)) << size << " " << mark;
      }
    }
  }
}

TEST(GitGrammarTest, AKeyIsFoundInAnyCaseButNeverOnAContinuationLine) {
  // Where no line continues another, lines are found by a search for the key.
  std::unique_ptr<TSectionStore> store = GitStore("[s]\n\tKey = 1\n\tkEY = 2\n\tother = x\n");
  EXPECT_EQ(store->ValueOf(0, "key"), "2");
  EXPECT_TRUE(store->SetValue(0, "KEY", "3"));
  EXPECT_EQ(GitKeptText(*store), "[s]\n\tkEY = 3\n\tother = x\n");
  // A line after a backslash, or a lone CR, is the entry's, whatever it holds.
  const struct {
    const char* File;
    std::optional<std::string> Value;
  } rows[] = {
      {"[s]\n\ta = x \\\n key = fake\n", std::nullopt},
      {"[s]\n\ta = x \\\n key = fake\n\tkey = real\n", "real"},
      {"[s]\n\ta = \"x\r key = fake\"\n", std::nullopt},
      {"[s]\n\ta = x\r key = fake\n", std::nullopt},
  };
  for (const auto& row : rows) {
    store = GitStore(row.File);
    const std::optional<std::string_view> found = store->ValueOf(0, "KEY");
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, row.Value) << row.File;
  }
  EXPECT_EQ(store->ValueOf(0, "a"), "x  key = fake");
}

TEST(GitGrammarTest, ACommentGoesOnPastALoneCr) {
  // After a comment, a header's or a line's own, what follows a lone CR is
  // comment: found neither by a search of the bytes (no lone CR among the
  // section's lines), nor line by line, nor by the index that many lookups build.
  const struct {
    const char* File;
    std::optional<std::string> Value;
  } rows[] = {
      {"[s] # c\rkey = fake\n", std::nullopt},
      {"[s] ; c\rkey = fake\n\tkey = real\n", "real"},
      {"[s]\n# c\rkey = fake\n", std::nullopt},
      {"[s]\n\tkey = real\n; c\r\r key = fake \\\n", "real"},
      {"[s]\rkey = real\n", "real"},
      {"[s]\n\r# c\rkey = fake\n", std::nullopt},
  };
  for (const auto& row : rows) {
    const std::unique_ptr<TSectionStore> store = GitStore(row.File);
    for (int round = 0; round < 40; ++round) {
      const std::optional<std::string_view> found = store->ValueOf(0, "KEY");
      ASSERT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, row.Value)
          << row.File << ", round " << round;
    }
  }
}

TEST(GitGrammarTest, EntriesBeforeTheFirstHeaderAreReadAsGitReadsThem) {
  std::vector<std::string> lines;
  GitStore(
      "\xEF\xBB\xBF"
      "a = 1\n# c\rb = 2\nC = \"x \\\n y\" ; z\nbare\n[s]\nk = 3\n")
      ->ForEachLeadingLine([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines, (std::vector<std::string>{"a=1", "C=x  y", "bare="}));
}

TEST(GitGrammarTest, AnEntryOnItsHeadersLineIsTheFirstOfAHandedOutList) {
  // Its line is the list's first; changed through the list, it stays on the
  // header's line, and a line put before it goes on a line of its own.
  const std::string bytes = "[s] k = v\n\tb = 2\n[t]\n";
  const struct {
    const char* Name;
    std::function<void(THashedStringList&)> Change;
    const char* Text;
  } rows[] = {
      {"set", [](THashedStringList& list) { list.ReplaceLineAt(0, "k=w"); },
       "[s] k = w\n\tb = 2\n[t]\n"},
      {"removed", [](THashedStringList& list) { list.RemoveLineAt(0); }, "[s] \n\tb = 2\n[t]\n"},
      {"put before", [](THashedStringList& list) { list.InsertLineAt(0, "a=1", nullptr); },
       "[s] \n\ta = 1\nk = v\n\tb = 2\n[t]\n"},
  };
  for (const auto& row : rows) {
    const std::unique_ptr<TSectionStore> store = GitStore(bytes);
    THashedStringList& list = store->Entries(0);
    ASSERT_EQ(list.LineAt(0), "k=v");
    row.Change(list);
    EXPECT_EQ(GitKeptText(*store), row.Text) << row.Name;
  }
}

}  // namespace

}  // namespace iniedit
