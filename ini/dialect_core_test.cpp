// What the document core does for a dialect's grammar beyond the line rules:
// values read and written the reader's way (JoinValue, WriteValue), keys given
// more than once, section names in any case, and sections given more than once.
// A toy grammar stands for any dialect where the core alone is tested; the
// systemd dialect, whose reader merges repeated sections, for the document, and
// others where their readers list a section otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "ini/section_store.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/mem_ini_file.h"
#include "iniedit/string_list.h"
#include "tests/expect_failure.h"
#include "tests/line_lists.h"
#include "tests/string_sink.h"
#include "tests/temp_dir.h"

namespace iniedit {

namespace {

// The toy reader: this format's lines, "\n" in a value read as a line feed, and
// nothing that ends with a backslash written.
std::string JoinEscaped(const TIniGrammar& grammar, std::string_view entryText) {
  const std::string_view read = grammar.Read(entryText).Value;
  std::string value;
  for (size_t i = 0; i < read.size(); ++i) {
    if (read.substr(i, 2) == "\\n") {
      value.push_back('\n');
      ++i;
    } else {
      value.push_back(read[i]);
    }
  }
  return value;
}

std::string_view WriteEscaped(std::string_view value, std::string& written) {
  if (value.ends_with('\\')) return "a value cannot end with a backslash";
  written.clear();
  for (const char c : value)
    written.append(c == '\n' ? std::string_view("\\n") : std::string_view(&c, 1));
  return {};
}

const TIniGrammar& ToyGrammar() {
  static const TIniGrammar grammar = [] {
    TIniGrammar toy = IniGrammar();
    toy.JoinValue = JoinEscaped;
    toy.WriteValue = WriteEscaped;
    toy.SectionsIgnoreCase = true;
    toy.RepeatedKeys = true;
    toy.Faithful = true;
    return toy;
  }();
  return grammar;
}

std::unique_ptr<TSectionStore> ToyStore(std::string_view bytes) {
  return TSectionStore::Load(TByteBuffer(bytes), ToyGrammar());
}

std::string KeptText(const TSectionStore& store) {
  TStringSink sink;
  store.AppendText(sink, 0, TIniLayout::Keep);
  sink.Finish();
  return sink.Text;
}

std::vector<std::string> LinesOf(const TSectionStore& store, int32_t position) {
  std::vector<std::string> lines;
  store.ForEachLine(position, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

TEST(DialectCoreTest, ValuesAreReadAndWrittenAsTheReaderDoes) {
  const std::unique_ptr<TSectionStore> store = ToyStore("[s]\nk = a\\nb\nj=1\n");
  // Read through JoinValue although no line continues.
  EXPECT_EQ(store->ValueOf(0, "k"), "a\nb");
  EXPECT_FALSE(store->SetValue(0, "k", "a\nb"));
  EXPECT_TRUE(store->SetValue(0, "k", "x\ny"));
  EXPECT_TRUE(store->SetValue(0, "new", "p\nq"));
  // Both the changed line and the added one are read back from their written form.
  EXPECT_EQ(store->ValueOf(0, "k"), "x\ny");
  EXPECT_EQ(store->ValueOf(0, "new"), "p\nq");
  EXPECT_EQ(LinesOf(*store, 0), (std::vector<std::string>{"k=x\ny", "j=1", "new=p\nq"}));
  EXPECT_EQ(KeptText(*store), "[s]\nk = x\\ny\nj=1\nnew=p\\nq\n");
  // A value the dialect cannot hold changes nothing.
  ExpectFailure([&] { store->SetValue(0, "j", "bad\\"); }, "EUnwritableValue",
                "Value cannot be written in this dialect: a value cannot end with a backslash");
  EXPECT_EQ(KeptText(*store), "[s]\nk = x\\ny\nj=1\nnew=p\\nq\n");
}

TEST(DialectCoreTest, ARepeatedKeyIsSetAndRemovedEverywhere) {
  const struct {
    const char* Name;
    bool Remove;
    std::string Value;
    std::string Written;
  } rows[] = {
      {"a set writes the last line and removes the others", false, "4", "[s]\nj=2\nK=x\nk=4\n"},
      {"the others go even where the last holds the value", false, "3", "[s]\nj=2\nK=x\nk=3\n"},
      {"a removal removes them all", true, "", "[s]\nj=2\nK=x\n"},
  };
  // The same with the section's entry list handed out, in which the last line of
  // the key moves up as the others go.
  for (const bool listed : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.Name) + (listed ? ", the list handed out" : ""));
      // A key in another case is another key.
      const std::unique_ptr<TSectionStore> store = ToyStore("[s]\nk=1\nj=2\nK=x\nk=3\n");
      if (listed) store->Entries(0);
      EXPECT_EQ(store->ValueOf(0, "k"), "3");
      EXPECT_TRUE(row.Remove ? store->RemoveKey(0, "k") : store->SetValue(0, "k", row.Value));
      EXPECT_EQ(KeptText(*store), row.Written);
      const std::optional<std::string> value(store->ValueOf(0, "k"));
      EXPECT_EQ(value, row.Remove ? std::nullopt : std::optional<std::string>(row.Value));
    }
  }
}

// A removed section takes the comment lines directly above its header, which lie
// in the text before it. An entry removed from among them in the same document
// bounds them no more than it would a later run, which no longer sees it; the
// part of the text taken to be the loaded bytes ends before the first of them.
TEST(DialectCoreTest, ARemovedSectionTakesTheCommentsAboveItsHeader) {
  using TStep = std::function<void(TSectionStore&)>;
  const TStep removeB = [](TSectionStore& s) { s.Remove(s.Find("b")); };
  const TStep removeY = [](TSectionStore& s) { s.RemoveKey(s.Find("a"), "y"); };
  const TStep setY = [](TSectionStore& s) { s.SetValue(s.Find("a"), "y", "3"); };
  const TStep addK = [](TSectionStore& s) { s.SetValue(s.Find("a"), "k", "4"); };
  const TStep listA = [](TSectionStore& s) { s.Entries(s.Find("a")).RemoveLineAt(1); };
  const std::string file = "; intro\n[a]\nx=1\n;c1\ny=2\n;c2\n;c3\n[b]\nz=1\n\n[c]\n";
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
    std::string Written;
  } rows[] = {
      {"the lines directly above the header", {removeB}, "; intro\n[a]\nx=1\n;c1\ny=2\n[c]\n"},
      {"past an entry removed before", {removeY, removeB}, "; intro\n[a]\nx=1\n[c]\n"},
      {"not past an entry set", {setY, removeB}, "; intro\n[a]\nx=1\n;c1\ny=3\n[c]\n"},
      {"not past an entry added", {addK, removeB}, "; intro\n[a]\nx=1\n;c1\ny=2\nk=4\n[c]\n"},
      {"past an entry that a handed-out list lost", {listA, removeB}, "; intro\n[a]\nx=1\n[c]\n"},
      {"the first section takes them from the lines before it",
       {[](TSectionStore& s) { s.Remove(s.Find("a")); }},
       ";c2\n;c3\n[b]\nz=1\n\n[c]\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::unique_ptr<TSectionStore> store = ToyStore(file);
    std::string runs = file;
    for (const TStep& step : row.Steps) {
      step(*store);
      const std::unique_ptr<TSectionStore> run = ToyStore(runs);
      step(*run);
      runs = KeptText(*run);
    }
    EXPECT_EQ(KeptText(*store), row.Written);
    EXPECT_EQ(runs, row.Written);
    const auto same =
        std::mismatch(file.begin(), file.end(), row.Written.begin(), row.Written.end());
    EXPECT_LE(store->UnchangedSize(TIniLayout::Keep), same.first - file.begin());
  }
}

// The entry list handed out for a section holds values as the reader gives them:
// a value read from the file, one set since, and one changed or placed through
// the list read back as they stand, written as the dialect writes them; one the
// dialect cannot hold is refused by the save, which writes nothing.
TEST(DialectCoreTest, AHandedOutListHoldsValuesAsTheReaderReadsThem) {
  const struct {
    TIniDialect Dialect;
    std::string File;   // of a section s whose key q holds "x;y" and k another value
    std::string Value;  // that the dialect writes otherwise
    std::string Unwritable;  // a value the dialect cannot hold, where there is one
  } rows[] = {
      {TIniDialect::Php, "[s]\nq = \"x;y\"\nk = 1\n", "a;b", "a\nb"},
      {TIniDialect::Git, "[s]\n\tq = \"x;y\"\n\tk = 1\n", "a;b \"c\"", ""},
      {TIniDialect::Mysql, "[s]\nq = \"x;y\"\nk = 1\n", "a#b", ""},
      {TIniDialect::Glib, "[s]\nq=x;y\nk=1\n", " a\tb", "\xff"},
  };
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  for (const auto& row : rows) {
    SCOPED_TRACE(DialectName(row.Dialect));
    WriteFileBytes(path, row.File);
    {
      TMemIniFile document(path, TIniAccess::Edit, TIniLayout::Keep, row.Dialect);
      TStringList sections;
      document.ListSections(sections);
      auto& list = *static_cast<THashedStringList*>(sections.ObjectAt(0));
      EXPECT_EQ(LinesOf(list), (std::vector<std::string>{"q=x;y", "k=1"}));
      EXPECT_EQ(document.GetValue("s", "q", "-"), "x;y");
      document.PutValue("s", "set", row.Value);
      list.ReplaceLineAt(1, "k=" + row.Value);
      list.AppendLine("new=" + row.Value);
      for (const char* key : {"q", "k", "set", "new"}) {
        EXPECT_EQ(document.GetValue("s", key, "-"), std::string(key) == "q" ? "x;y" : row.Value)
            << key;
      }
      document.WriteBack();
    }
    const std::string written = ReadFileBytes(path);
    TMemIniFile reread(path, TIniAccess::Read, TIniLayout::Keep, row.Dialect);
    TStringList lines;
    reread.ListSectionLines("s", lines);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"q=x;y", "k=" + row.Value,
                                                        "set=" + row.Value, "new=" + row.Value}))
        << written;
    if (row.Unwritable.empty()) continue;
    TMemIniFile document(path, TIniAccess::Edit, TIniLayout::Keep, row.Dialect);
    TStringList sections;
    document.ListSections(sections);
    static_cast<THashedStringList*>(sections.ObjectAt(0))->ReplaceLineAt(1, "k=" + row.Unwritable);
    EXPECT_THROW(document.WriteBack(), EUnwritableValue);
    EXPECT_EQ(ReadFileBytes(path), written);
    // Adding the first section writes the text before it, and so refuses too.
    EXPECT_THROW(document.AppendSection("t"), EUnwritableValue);
    EXPECT_FALSE(document.HasSection("t"));
  }
}

TEST(DialectCoreTest, SectionNamesCompareWithoutCaseByScanAndByIndex) {
  std::string bytes;
  for (int i = 0; i < 50; ++i)
    bytes += "[Name" + std::to_string(i) + "]\nk=" + std::to_string(i) + "\n";
  bytes += "[NAME7]\nk=last\n";
  const std::unique_ptr<TSectionStore> store = ToyStore(bytes);
  EXPECT_EQ(store->FindAll("name7"), (std::vector<int32_t>{7, 50}));
  // Enough lookups of other names to build the index, which must compare alike.
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 50; ++i) {
      const int32_t found = store->Find("nAmE" + std::to_string(i));
      ASSERT_EQ(found, i == 7 ? 50 : i) << "round " << round;
    }
  }
  EXPECT_EQ(store->ValueOf(store->Find("name7"), "k"), "last");
}

// A systemd file whose sections are each given twice, a comment introducing the
// second [Service].
const std::string UnitFile =
    "[Unit]\n"
    "Description=first\n"
    "After=a\n"
    "\n"
    "[Service]\n"
    "ExecStart=/bin/x\n"
    "\n"
    "[Unit]\n"
    "After=b\n"
    "Wants=c\n"
    "\n"
    "# the drop-in part\n"
    "[Service]\n"
    "Restart=always\n";

class TMergedSectionsTest : public testing::Test {
 protected:
  TMergedSectionsTest() { WriteFileBytes(Path, UnitFile); }

  // The file after change, made in the systemd dialect and written back.
  std::string Edited(const std::function<void(TMemIniFile&)>& change) {
    TMemIniFile document(Path, TIniAccess::Edit, TIniLayout::Keep, TIniDialect::Systemd);
    change(document);
    document.WriteBack();
    return ReadFileBytes(Path);
  }

  TTempDir Dir;
  const std::string Path = Dir.PathOf("x.service");
};

TEST_F(TMergedSectionsTest, LookupsSeeEveryOccurrenceAndTheLastValue) {
  TMemIniFile document(Path, TIniAccess::Read, TIniLayout::Keep, TIniDialect::Systemd);
  EXPECT_EQ(document.GetValue("Unit", "After", "-"), "b");
  EXPECT_EQ(document.GetValue("Unit", "Description", "-"), "first");
  EXPECT_EQ(document.GetValue("Service", "ExecStart", "-"), "/bin/x");
  TStringList names;
  document.ListSectionNames(names);
  EXPECT_EQ(LinesOf(names), (std::vector<std::string>{"Unit", "Service"}));
  TStringList keys;
  document.ListKeys("Unit", keys);
  EXPECT_EQ(LinesOf(keys), (std::vector<std::string>{"Description", "After", "After", "Wants"}));
  TStringList lines;
  document.ListSectionLines("Unit", lines);
  EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"Description=first", "After=b", "Wants=c"}));
}

// A key given in two occurrences lists as each reader lists it: systemd's at
// each entry with its own value, GLib's with the value it gives, the last.
TEST_F(TMergedSectionsTest, ReaderLinesListARepeatedKeyAsItsReaderDoes) {
  const struct {
    TIniDialect Dialect;
    std::vector<std::string> Lines;
  } rows[] = {
      {TIniDialect::Systemd, {"Description=first", "After=a", "After=b", "Wants=c"}},
      {TIniDialect::Glib, {"Description=first", "After=b", "After=b", "Wants=c"}},
      {TIniDialect::Php, {"After=b", "Wants=c"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(DialectName(row.Dialect));
    TMemIniFile document(Path, TIniAccess::Read, TIniLayout::Keep, row.Dialect);
    TStringList lines;
    document.ListReaderLines("Unit", lines);
    EXPECT_EQ(LinesOf(lines), row.Lines);
  }
}

// No list of values shows one that GLib refuses to give; one that a later
// entry of its key replaces is never given, nor refused.
TEST(DialectCoreTest, ValuesTheReaderRefusesAreCheckedBeforeAList) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.conf");
  WriteFileBytes(path, "[s]\na=a\\qb\na=ok\n[t]\nb=\\\n");
  TMemIniFile document(path, TIniAccess::Read, TIniLayout::Keep, TIniDialect::Glib);
  document.CheckValuesReadable("s");
  ExpectFailure([&] { document.CheckValuesReadable("t"); }, "EUnreadableValue",
                "Value is refused by the reader: a backslash at the end of the value");
}

TEST_F(TMergedSectionsTest, EditsGoWhereTheReaderLooks) {
  const struct {
    const char* Name;
    std::function<void(TMemIniFile&)> Change;
    std::string Written;
  } rows[] = {
      {"a set of a repeated key writes the last and removes the others",
       [](TMemIniFile& d) { d.PutValue("Unit", "After", "z"); },
       "[Unit]\nDescription=first\n\n[Service]\nExecStart=/bin/x\n\n[Unit]\nAfter=z\nWants=c\n\n"
       "# the drop-in part\n[Service]\nRestart=always\n"},
      {"a set of a key of the first occurrence stays there",
       [](TMemIniFile& d) { d.PutValue("Unit", "Description", "second"); },
       "[Unit]\nDescription=second\nAfter=a\n\n[Service]\nExecStart=/bin/x\n\n[Unit]\nAfter=b\n"
       "Wants=c\n\n# the drop-in part\n[Service]\nRestart=always\n"},
      {"a new key goes after the last occurrence's entries, above the comment",
       [](TMemIniFile& d) { d.PutValue("Unit", "Before", "d"); },
       "[Unit]\nDescription=first\nAfter=a\n\n[Service]\nExecStart=/bin/x\n\n[Unit]\nAfter=b\n"
       "Wants=c\nBefore=d\n\n# the drop-in part\n[Service]\nRestart=always\n"},
      {"--del of a key removes it from every occurrence",
       [](TMemIniFile& d) { d.DropKey("Unit", "After"); },
       "[Unit]\nDescription=first\n\n[Service]\nExecStart=/bin/x\n\n[Unit]\nWants=c\n\n"
       "# the drop-in part\n[Service]\nRestart=always\n"},
      {"--del of a section removes every occurrence with its blank lines, not the comment "
       "directly above the next header",
       [](TMemIniFile& d) { d.DropSection("Unit"); },
       "[Service]\nExecStart=/bin/x\n\n# the drop-in part\n[Service]\nRestart=always\n"},
      {"--del of a section removes the comment lines directly above each occurrence's header",
       [](TMemIniFile& d) { d.DropSection("Service"); },
       "[Unit]\nDescription=first\nAfter=a\n\n[Unit]\nAfter=b\nWants=c\n\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(Path, UnitFile);
    EXPECT_EQ(Edited(row.Change), row.Written);
  }
}

}  // namespace

}  // namespace iniedit
