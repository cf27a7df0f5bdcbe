// The INI document: what a file's bytes become after loading and writing back (the
// reading and writing rules), the operations on sections and keys where names
// repeat, and the failures of construction and write-back.
#include "iniedit/mem_ini_file.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "iniedit/file_stream.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/memory_stream.h"
#include "iniedit/string_list.h"
#include "tests/expect_failure.h"
#include "tests/line_lists.h"
#include "tests/temp_dir.h"

namespace iniedit {

using namespace std::string_literals;

namespace {

// A document built from content (no file when it is none), changed by change, then
// written back: the test sees the whole file afterwards (an empty text creates
// the empty file), and the same bytes written to a stream instead.
struct TRewriteCase {
  const char* Name;
  std::optional<std::string> Content;
  std::function<void(TMemIniFile&)> Change;
  std::string Bytes;
};

// The bytes that document writes to a stream.
std::string StreamText(const TMemIniFile& document) {
  TMemoryStream stream;
  document.WriteToStream(stream);
  return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

void ExpectRewrites(const std::vector<TRewriteCase>& cases) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  for (const TRewriteCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove(path);
    if (c.Content) WriteFileBytes(path, *c.Content);
    TMemIniFile document(path);
    if (c.Change) c.Change(document);
    document.WriteBack();
    EXPECT_EQ(ReadFileBytes(path), c.Bytes);
    EXPECT_EQ(StreamText(document), c.Bytes);
  }
}

TEST(TMemIniFileTest, ReadingRulesAsSeenInTheRewrittenFile) {
  ExpectRewrites({
      {"absent file", std::nullopt, nullptr, ""},
      {"empty file", "", nullptr, ""},
      {"blank lines only", " \n\t\n\r\n", nullptr, ""},
      {"one entry", "[S]\nk=v\n", nullptr, "[S]\nk=v\n\n"},
      {"no break at the end", "[S]\nk=v", nullptr, "[S]\nk=v\n\n"},
      {"blanks trimmed around names, keys and values",
       "  [ S ]  \n  k  =  v  \n\t\x01k2\t=\tv 2\x1F\n", nullptr, "[S]\nk=v\nk2=v 2\n\n"},
      {"bytes from 0x7F up are not blanks", "[\xC3\xA9t\xC3\xA9]\n\xA0k\xA0=\xFFv\x7F\n", nullptr,
       "[\xC3\xA9t\xC3\xA9]\n\xA0k\xA0=\xFFv\x7F\n\n"},
      {"comments dropped, a ';' after the '=' kept",
       "; top\n[S]\n;k=v\n  ; indented\n;[T]\nk = v ; not a comment\n", nullptr,
       "[S]\nk=v ; not a comment\n\n"},
      {"'#' starts an ordinary line", "[S]\n# note\n#k = v\n", nullptr, "[S]\n# note\n#k=v\n\n"},
      {"lines before the first header dropped", "k=v\nbare\n[x\n[S]\nk2=v2\n", nullptr,
       "[S]\nk2=v2\n\n"},
      {"bare lines trimmed and kept", "[S]\n  a bare line  \n[\n[x\n", nullptr,
       "[S]\na bare line\n[\n[x\n\n"},
      {"split at the first '='", "[S]\nk = a = b \n[k = v\n", nullptr, "[S]\nk=a = b\n[k=v\n\n"},
      {"'=' at the start gives the empty key", "[S]\n = v \n=\n", nullptr, "[S]\n=v\n=\n\n"},
      {"header with a trailing comment is a bare line", "[S]\n[T] ; c\n", nullptr,
       "[S]\n[T] ; c\n\n"},
      {"'=' inside a header is part of the name", "[a = b]\nk=v\n", nullptr, "[a = b]\nk=v\n\n"},
      {"'[]' and a blank header give the empty name", "[]\nk=v\n[ \t]\n", nullptr,
       "[]\nk=v\n\n[]\n\n"},
      {"duplicate sections and keys kept", "[S]\nk=1\nk=2\n[S]\nk=3\n[s]\nK=4\n", nullptr,
       "[S]\nk=1\nk=2\n\n[S]\nk=3\n\n[s]\nK=4\n\n"},
      {"section without lines", "[A]\n[B]\nk=v\n", nullptr, "[A]\n\n[B]\nk=v\n\n"},
      {"CR LF", "[S]\r\nk = v\r\n\r\n", nullptr, "[S]\nk=v\n\n"},
      {"lone CR", "[S]\rk=v\r[T]\r", nullptr, "[S]\nk=v\n\n[T]\n\n"},
  });
}

TEST(TMemIniFileTest, KeepsALeadingByteOrderMarkOnly) {
  const std::string mark = "\xEF\xBB\xBF";
  ExpectRewrites({
      {"mark before the first header", mark + "[S]\nk=v\n", nullptr, mark + "[S]\nk=v\n\n"},
      {"mark, then blanks", mark + " \t[S]\n", nullptr, mark + "[S]\n\n"},
      {"mark before a dropped comment", mark + "; c\n[S]\n", nullptr, mark + "[S]\n\n"},
      {"mark before a change", mark + "[S]\nk=1\n",
       [](TMemIniFile& d) { d.PutValue("S", "k", "2"); }, mark + "[S]\nk=2\n\n"},
      {"empty document stays an empty file", mark + "[S]\n",
       [](TMemIniFile& d) { d.DropSection("S"); }, ""},
      {"mark inside a section is ordinary bytes", "[S]\n" + mark + "k=v\n" + mark + "[T]\n",
       nullptr, "[S]\n" + mark + "k=v\n" + mark + "[T]\n\n"},
      {"a second mark is ordinary bytes", mark + mark + "[S]\n[T]\n", nullptr, mark + "[T]\n\n"},
      {"mark kept by ApplyLines", mark + "[S]\n",
       [](TMemIniFile& d) {
         TStringList lines;
         lines.AppendLine("[T]");
         d.ApplyLines(lines);
       },
       mark + "[T]\n\n"},
      {"mark kept by DropAll", mark + "[S]\n",
       [](TMemIniFile& d) {
         d.DropAll();
         d.PutValue("T", "k", "v");
       },
       mark + "[T]\nk=v\n\n"},
  });
}

// In the kept layout, DropAll removes the sections but neither the mark nor the
// lines before the first header.
TEST(TMemIniFileTest, DropAllKeepsWhatComesBeforeTheSections) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, "\xEF\xBB\xBF; top\n[S]\nk=v\n[T]\n");
  TMemIniFile document(path, TIniAccess::Edit, TIniLayout::Keep);
  document.DropAll();
  document.PutValue("U", "k", "v");
  document.WriteBack();
  EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF; top\n\n[U]\nk=v\n");
}

// Handing out the entry lists changes no byte that is written, in either layout,
// until a list is changed.
TEST(TMemIniFileTest, ListingSectionsChangesNoText) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  const std::string file = "; top\n[a]\n  k = 1\n[b]\r\nx=1\n\n";
  for (const TIniLayout layout : {TIniLayout::Normal, TIniLayout::Keep}) {
    WriteFileBytes(path, file);
    TMemIniFile document(path, TIniAccess::Edit, layout);
    TStringList sections;
    document.ListSections(sections);
    const std::string before = StreamText(document);
    EXPECT_EQ(before, layout == TIniLayout::Keep ? file : "[a]\nk=1\n\n[b]\nx=1\n\n");
    static_cast<TStrings*>(sections.ObjectAt(1))->AppendLine("y=2");
    EXPECT_EQ(StreamText(document), layout == TIniLayout::Keep
                                        ? "; top\n[a]\n  k = 1\n[b]\r\nx=1\ny=2\n\n"
                                        : "[a]\nk=1\n\n[b]\nx=1\ny=2\n\n");
  }
}

// Several changes made in one kept-layout document, saved at the end or in
// between, write what the same changes made by successive runs write, each run a
// document of its own.
TEST(TMemIniFileTest, ChangesInOneDocumentWriteWhatSuccessiveRunsWrite) {
  using TChange = std::function<void(TMemIniFile&)>;
  const auto put = [](std::string s, std::string k, std::string v) -> TChange {
    return [=](TMemIniFile& d) { d.PutValue(s, k, v); };
  };
  const auto dropKey = [](std::string s, std::string k) -> TChange {
    return [=](TMemIniFile& d) { d.DropKey(s, k); };
  };
  const auto dropSection = [](std::string s) -> TChange {
    return [=](TMemIniFile& d) { d.DropSection(s); };
  };
  // The line at line of the section at section, through the list handed out.
  const auto listedEntry = [](int32_t section, int32_t line, std::string text) -> TChange {
    return [=](TMemIniFile& d) {
      TStringList sections;
      d.ListSections(sections);
      static_cast<TStrings*>(sections.ObjectAt(section))->ReplaceLineAt(line, text);
    };
  };
  const struct {
    const char* Name;
    std::string File;
    std::vector<TChange> Changes;
  } rows[] = {
      {"removed last line without a break, then a new key",
       "[a]\r\nx=1",
       {dropKey("a", "x"), put("a", "k", "v")}},
      {"removed line before a comment, then a new key",
       "[a]\nx=1\n;c\ny=2\n",
       {dropKey("a", "y"), put("a", "k", "v")}},
      {"new key, then the line before it removed",
       "[a]\nx=1\n\n[b]\n",
       {put("a", "k", "v"), dropKey("a", "x"), put("a", "m", "w")}},
      {"set, removed, set again",
       "[a]\nk = 1\nk=2\n",
       {put("a", "k", "3"), dropKey("a", "k"), put("a", "k", "4")}},
      {"section removed, then one added",
       "[a]\nx=1\n; b's\n[b]\ny=2",
       {dropSection("b"), put("c", "k", "v")}},
      {"listed sections, then a change",
       "[a]\n  k = 1\n[b]\nx=1\n",
       {[](TMemIniFile& d) {
          TStringList sections;
          d.ListSections(sections);
        },
        put("b", "x", "2")}},
      {"listed sections, then changes in a section of another form",
       "[a]\n  k = 1\n;c\n  n = 2\n\n[b]\nx=1\n",
       {[](TMemIniFile& d) {
          TStringList sections;
          d.ListSections(sections);
        },
        put("a", "k", "2"), dropKey("a", "n"), put("a", "m", "3")}},
      // A run puts a value into an empty one after the blanks that followed the
      // old value, which then stay before the new one.
      {"value emptied, then filled through a handed-out list",
       "[a]\n k = 2 \n",
       {put("a", "k", ""), listedEntry(0, 0, "k=1")}},
      {"value emptied through a handed-out list, then filled",
       "[a]\n k = 2 \n",
       {listedEntry(0, 0, "k="), listedEntry(0, 0, "k=2")}},
      {"value emptied and filled, then the list handed out",
       "[a]\n k = 2 \n",
       {put("a", "k", ""), put("a", "k", "1"), listedEntry(0, 0, "k=1")}},
  };
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteFileBytes(path, row.File);
    for (const TChange& change : row.Changes) {
      TMemIniFile run(path, TIniAccess::Edit, TIniLayout::Keep);
      change(run);
      run.WriteBack();
    }
    const std::string successive = ReadFileBytes(path);
    for (const bool saveBetween : {false, true}) {
      WriteFileBytes(path, row.File);
      TMemIniFile document(path, TIniAccess::Edit, TIniLayout::Keep);
      for (const TChange& change : row.Changes) {
        change(document);
        if (saveBetween) document.WriteBack();
      }
      EXPECT_EQ(StreamText(document), successive) << saveBetween;
      document.WriteBack();
      EXPECT_EQ(ReadFileBytes(path), successive) << saveBetween;
    }
  }
}

TEST(TMemIniFileTest, ChangesWrittenBack) {
  ExpectRewrites({
      {"put into an absent file", std::nullopt, [](TMemIniFile& d) { d.PutValue("S", "k", "v"); },
       "[S]\nk=v\n\n"},
      {"drop from an absent file: the empty file", std::nullopt,
       [](TMemIniFile& d) { d.DropSection("S"); }, ""},
      {"put replaces the entry in its place", "[S]\na=1\nk=old\nb=2\n",
       [](TMemIniFile& d) { d.PutValue("S", "k", "new"); }, "[S]\na=1\nk=new\nb=2\n\n"},
      {"put replaces the later of two keys", "[S]\nk=1\nk=2\nx=3\n",
       [](TMemIniFile& d) { d.PutValue("S", "k", "v"); }, "[S]\nk=1\nk=v\nx=3\n\n"},
      {"put goes to the later of two sections", "[S]\na=1\n[T]\n[S]\nb=2\n",
       [](TMemIniFile& d) { d.PutValue("S", "c", "3"); }, "[S]\na=1\n\n[T]\n\n[S]\nb=2\nc=3\n\n"},
      {"put adds a section after all others", "[B]\n[A]\n",
       [](TMemIniFile& d) { d.PutValue("C", "k", ""); }, "[B]\n\n[A]\n\n[C]\nk=\n\n"},
      {"put compares case", "[S]\nK=1\n",
       [](TMemIniFile& d) {
         d.PutValue("S", "k", "2");
         d.PutValue("s", "K", "3");
       },
       "[S]\nK=1\nk=2\n\n[s]\nK=3\n\n"},
      {"put stores blanks byte for byte", "[S]\n",
       [](TMemIniFile& d) {
         d.PutValue(" S ", " k ", " v ");
         d.PutValue("S", "k", "\tv\t");
       },
       "[S]\nk=\tv\t\n\n[ S ]\n k = v \n\n"},
      {"put leaves a bare line of the same text", "[S]\nk\n",
       [](TMemIniFile& d) { d.PutValue("S", "k", "v"); }, "[S]\nk\nk=v\n\n"},
      {"put with '=' in the key appends every time", "[S]\n",
       [](TMemIniFile& d) {
         d.PutValue("S", "a=b", "1");
         d.PutValue("S", "a=b", "2");
       },
       "[S]\na=b=1\na=b=2\n\n"},
      {"put does not look for line breaks", std::nullopt,
       [](TMemIniFile& d) { d.PutValue("S", "k", "a\nb"); }, "[S]\nk=a\nb\n\n"},
      {"drop takes the later of two sections", "[S]\na=1\n[T]\n[S]\nb=2\n",
       [](TMemIniFile& d) { d.DropSection("S"); }, "[S]\na=1\n\n[T]\n\n"},
      {"drop twice", "[S]\na=1\n[T]\n[S]\nb=2\n",
       [](TMemIniFile& d) {
         d.DropSection("S");
         d.DropSection("S");
       },
       "[T]\n\n"},
      {"drop a missing section", "[S]\n", [](TMemIniFile& d) { d.DropSection("s"); }, "[S]\n\n"},
      {"drop the only section", "[S]\nk=v\n", [](TMemIniFile& d) { d.DropSection("S"); }, ""},
      {"drop the later of two keys", "[S]\nk=1\nx=2\nk=3\n",
       [](TMemIniFile& d) { d.DropKey("S", "k"); }, "[S]\nk=1\nx=2\n\n"},
      {"drop keys that are missing or bare", "[S]\nk\n",
       [](TMemIniFile& d) {
         d.DropKey("S", "k");
         d.DropKey("S", "x");
         d.DropKey("T", "k");
       },
       "[S]\nk\n\n"},
  });
}

TEST(TMemIniFileTest, GetValueReadsTheLastMatch) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path,
                 "[S]\nk=1\nlate=0\n[S]\nk = 3\nk = 4\ne =\nbare\nm = a = b\n[T]\n = rootless\n");
  TMemIniFile document(path, TIniAccess::Read);
  struct TCase {
    const char* Section;
    const char* Key;
    std::string Value;
  };
  const TCase cases[] = {
      {"S", "k", "4"},          {"S", "late", "default"},  // only the later section S counts
      {"S", "e", ""},                                      // an empty value is not the default
      {"S", "bare", "default"}, {"S", "m", "a = b"},      {"S", "m = a", "default"},
      {"S", " k", "default"},  // keys are not trimmed at lookup
      {"S", "K", "default"},    {"s", "k", "default"},    {"U", "k", "default"},
      {"T", "", "rootless"},
  };
  // Each case twice in a document of its own: the first lookup in a section scans its
  // lines, the second goes through the section's list and its key index.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    TMemIniFile fresh(path, TIniAccess::Read);
    EXPECT_EQ(fresh.GetValue(c.Section, c.Key, "default"), c.Value);
    EXPECT_EQ(fresh.GetValue(c.Section, c.Key, "default"), c.Value);
    EXPECT_EQ(document.GetValue(c.Section, c.Key, "default"), c.Value);
  }
}

TEST(TMemIniFileTest, ListsSectionsKeysAndLinesOfTheLastMatch) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, "[S]\nold=1\n[T]\nt=1\n[S]\nk = v\nbare\n=x\nk=w\n");
  TMemIniFile document(path);
  TStringList target;

  target.AppendLine("stale");
  document.ListSectionNames(target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"S", "T", "S"}));
  EXPECT_EQ(target.ObjectAt(2), nullptr);
  EXPECT_TRUE(document.HasSection("T"));
  EXPECT_FALSE(document.HasSection("s"));

  target.AppendLine("stale");
  document.ListSections(target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"S", "T", "S"}));
  // Each name carries its section's entry list, which stays the document's.
  const auto* firstS = dynamic_cast<const TStrings*>(target.ObjectAt(0));
  const auto* lastS = dynamic_cast<const TStrings*>(target.ObjectAt(2));
  ASSERT_NE(firstS, nullptr);
  ASSERT_NE(lastS, nullptr);
  EXPECT_EQ(LinesOf(*firstS), std::vector<std::string>{"old=1"});
  EXPECT_EQ(LinesOf(*lastS), (std::vector<std::string>{"k=v", "bare", "=x", "k=w"}));

  document.ListKeys("S", target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"k", "", "", "k"}));
  document.ListSectionLines("S", target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"k=v", "bare", "=x", "k=w"}));
  EXPECT_EQ(target.ObjectAt(0), nullptr);

  document.ListKeys("missing", target);
  EXPECT_EQ(target.LineCount(), 0);
  target.AppendLine("stale");
  document.ListSectionLines("missing", target);
  EXPECT_EQ(target.LineCount(), 0);
  EXPECT_EQ(target.UpdateDepth(), 0);
}

TEST(TMemIniFileTest, ApplyLinesReplacesAndRenderLinesAppends) {
  TMemIniFile document("");
  TStringList lines;
  AppendLines(lines, {"[A]", "a=1"});
  document.ApplyLines(lines);
  lines.RemoveAllLines();
  AppendLines(lines, {"[B]", " b = 2 "});
  document.ApplyLines(lines);

  TStringList target;
  target.AppendLine("kept");
  document.RenderLines(target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"kept", "[B]", "b=2", ""}));
  EXPECT_EQ(target.UpdateDepth(), 0);
}

// Given one of the document's own entry lists, ApplyLines reads it whole before the
// old content, that list included, is released.
TEST(TMemIniFileTest, ApplyLinesTakesTheDocumentsOwnLines) {
  TMemIniFile document("");
  document.PutValue("S", "[T", "]");
  document.PutValue("S", "k", " v ");
  TStringList sections;
  document.ListSections(sections);
  document.ApplyLines(*static_cast<const TStrings*>(sections.ObjectAt(0)));
  TStringList target;
  document.RenderLines(target);
  EXPECT_EQ(LinesOf(target), (std::vector<std::string>{"[T=]", "k=v", ""}));
}

// A document of many chunks is written whole, in order: the same bytes as its
// lines joined, with the one change in its last section.
TEST(TMemIniFileTest, WritesALargeDocumentWhole) {
  TTempDir dir;
  const std::string path = dir.PathOf("large.ini");
  std::string content = "; large\n";
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    content += "[section" + n + "]\nkey = value" + n + "\nbare line " + n + "\n";
    expected += "[section" + n + "]\nkey=" + (i == 19999 ? "changed" : "value" + n) +
                "\nbare line " + n + "\n\n";
  }
  WriteFileBytes(path, content);
  TMemIniFile document(path);
  document.PutValue("section19999", "key", "changed");
  document.WriteBack();
  EXPECT_EQ(ReadFileBytes(path), expected);
  EXPECT_EQ(StreamText(document), expected);
  TStringList lines;
  document.RenderLines(lines);
  EXPECT_EQ(lines.JoinLinesIntoText(), expected);
}

// A stream that stores less than it is given fails the write; the file is not
// touched by it.
TEST(TMemIniFileTest, WriteToStreamFailsWhenTheStreamStoresLess) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, "; c\n[S]\nk = v\n");
  TMemIniFile document(path, TIniAccess::Read);
  TFileStream stream("/dev/full", 1);  // opened for writing only
  ExpectFailure([&] { document.WriteToStream(stream); }, "EWriteError", "Stream write error");
  EXPECT_EQ(ReadFileBytes(path), "; c\n[S]\nk = v\n");
}

// A reload that fails leaves the content as it was, to be written back whole.
TEST(TMemIniFileTest, FailedReloadKeepsTheContent) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  WriteFileBytes(path, "[S]\nk=v\n");
  TMemIniFile document(path);
  WriteFileBytes(path, "[T]\nt=1\n\0"s);
  ExpectFailure([&] { document.LoadFromBackingFile(); }, "ENulByteError",
                "Stream holds a NUL byte");
  EXPECT_EQ(document.GetValue("S", "k", "none"), "v");
  EXPECT_EQ(document.GetValue("T", "t", "none"), "none");
  document.WriteBack();
  EXPECT_EQ(ReadFileBytes(path), "[S]\nk=v\n\n");
}

// A program that ignores the lock changes the file between the load and the save:
// the save still leaves exactly the document's text at the path, whether it
// replaces the file or, with a second hard link, writes it in place.
TEST(TMemIniFileTest, WriteBackPutsTheWholeTextWhereTheFileChangedBehindIt) {
  const std::string loaded = "[A]\na=1\n\n[S]\nk=v\n\n";
  const std::string others = "[A]\na=2\n\n[S]\nk=w\n\n";
  const struct {
    const char* Name;
    std::function<void(const std::string& path)> Change;
  } rows[] = {
      {"same length, in place, the same change after the first difference",
       [&](const std::string& path) {
         std::FILE* file = std::fopen(path.c_str(), "r+");
         ASSERT_NE(file, nullptr);
         std::fwrite(others.data(), 1, others.size(), file);
         std::fclose(file);
       }},
      {"another file renamed over the path",
       [&](const std::string& path) {
         WriteFileBytes(path + ".other", others);
         ASSERT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
       }},
      {"the path removed", [](const std::string& path) { std::remove(path.c_str()); }},
  };
  for (const bool linked : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.Name) + (linked ? ", linked" : ""));
      TTempDir dir;
      const std::string path = dir.PathOf("f.ini");
      WriteFileBytes(path, loaded);
      if (linked) std::filesystem::create_hard_link(path, dir.PathOf("link.ini"));
      // Times far back, so that any write shows in them.
      StatusLongUnchanged(path);
      TMemIniFile document(path);
      document.PutValue("S", "k", "w");
      row.Change(path);
      document.WriteBack();
      EXPECT_EQ(ReadFileBytes(path), loaded.substr(0, 13) + "k=w\n\n");
    }
  }
}

// A document loads a missing file, which another run then creates: its change goes
// into that file as a merge makes it, not over it. Its sections are found there or
// added, its entries set, with their values byte for byte, and its bare lines
// added; in the kept layout, the other run's bytes stay as they are.
TEST(TMemIniFileTest, ChangeOfAMissingFileGoesIntoTheFileCreatedMeanwhile) {
  const std::string others = "; other\n[S]\na=1\n[T]\nx = y\n";
  const struct {
    TIniLayout Layout;
    std::string Expected;
  } rows[] = {
      {TIniLayout::Normal, "[S]\na=2\nb= spaced \n\n[T]\nx=y\n\n[U]\nk=v\n#bare\n\n"},
      {TIniLayout::Keep, "; other\n[S]\na=2\nb= spaced \n[T]\nx = y\n\n[U]\nk=v\n#bare\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Expected);
    TTempDir dir;
    const std::string path = dir.PathOf("f.ini");
    TMemIniFile document(path, TIniAccess::Edit, row.Layout);
    document.PutValue("S", "a", "2");
    document.PutValue("S", "b", " spaced ");
    THashedStringList* added = document.AppendSection("U");
    added->AppendLine("k=v");
    added->AppendLine("#bare");
    WriteFileBytes(path, others);
    document.WriteBack();
    EXPECT_EQ(ReadFileBytes(path), row.Expected);
    EXPECT_TRUE(document.WroteFile());
    // The list handed out before the save is still there to be read.
    EXPECT_EQ(added->LineAt(0), "k=v");
  }
}

TEST(TMemIniFileTest, DestructionNeverWrites) {
  TTempDir dir;
  const std::string present = dir.PathOf("present.ini");
  const std::string absent = dir.PathOf("absent.ini");
  WriteFileBytes(present, "; c\n[S]\nk = v\n");
  {
    TMemIniFile changed(present);
    changed.PutValue("S", "k", "x");
    TMemIniFile created(absent);
    created.PutValue("S", "k", "x");
  }
  EXPECT_EQ(ReadFileBytes(present), "; c\n[S]\nk = v\n");
  EXPECT_FALSE(std::filesystem::exists(absent));
}

// Documents in two threads, each on a file of its own that it creates and saves,
// or leaves unsaved: a save must not change what other threads see of the process
// (a third one watches the SIGXFSZ disposition). Run it under ThreadSanitizer to
// see races.
TEST(TMemIniFileTest, DocumentsInTwoThreadsSaveIndependently) {
  TTempDir dir;
  const std::string paths[] = {dir.PathOf("one.ini"), dir.PathOf("two.ini")};
  std::atomic<bool> done = false;
  std::atomic<int> ignoredSeen = 0;
  std::thread watcher([&] {
    while (!done) {
      struct sigaction action = {};
      sigaction(SIGXFSZ, nullptr, &action);
      if (action.sa_handler == SIG_IGN) ++ignoredSeen;
    }
  });
  const auto edit = [](const std::string& path) {
    for (int round = 0; round < 100; ++round) {
      std::filesystem::remove(path);
      { const TMemIniFile unsaved(path); }
      TMemIniFile document(path);
      document.PutValue("S", "k", std::to_string(round));
      document.WriteBack();
    }
  };
  std::thread one(edit, paths[0]);
  std::thread two(edit, paths[1]);
  one.join();
  two.join();
  done = true;
  watcher.join();
  EXPECT_EQ(ignoredSeen, 0);
  for (const std::string& path : paths) EXPECT_EQ(ReadFileBytes(path), "[S]\nk=99\n\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            2);
}

// A failed construction leaves nothing open and the file as it was.
TEST(TMemIniFileTest, RefusesAFileHoldingANulByte) {
  TTempDir dir;
  const std::string path = dir.PathOf("f.ini");
  const std::string bytes = "[S]\nk=v\n\0[T]\nt=1\n"s;
  WriteFileBytes(path, bytes);
  const int descriptors = OpenDescriptorCount();
  ExpectFailure([&] { TMemIniFile document(path); }, "ENulByteError", "Stream holds a NUL byte");
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// A document for reading only loads the file and holds nothing afterwards: no
// descriptor, no lock (an exclusive one can be taken at once), no file created for
// a missing path; its write-back is refused and writes nothing.
TEST(TMemIniFileTest, ReadOnlyDocumentHoldsNothing) {
  TTempDir dir;
  const std::string present = dir.PathOf("present.ini");
  const std::string absent = dir.PathOf("absent.ini");
  WriteFileBytes(present, "; c\n[S]\nk = v\n");
  const int descriptors = OpenDescriptorCount();
  TMemIniFile reader(present, TIniAccess::Read);
  TMemIniFile missing(absent, TIniAccess::Read);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(reader.GetValue("S", "k", "none"), "v");
  EXPECT_FALSE(std::filesystem::exists(absent));
  {
    TMemIniFile writer(present);
    writer.PutValue("S", "k", "w");
    writer.WriteBack();
  }
  reader.PutValue("S", "k", "x");
  missing.PutValue("S", "k", "x");
  ExpectFailure([&] { reader.WriteBack(); }, "EFCreateError", "Cannot create file " + present);
  ExpectFailure([&] { missing.WriteBack(); }, "EFCreateError", "Cannot create file " + absent);
  EXPECT_EQ(ReadFileBytes(present), "[S]\nk=w\n\n");
  EXPECT_FALSE(std::filesystem::exists(absent));
}

TEST(TMemIniFileTest, WriteBackToTheEmptyPathFails) {
  TMemIniFile document("");
  document.PutValue("S", "k", "v");
  ExpectFailure([&] { document.WriteBack(); }, "EFCreateError", "Cannot create file ");
  EXPECT_EQ(document.GetValue("S", "k", ""), "v");
}

}  // namespace

}  // namespace iniedit
