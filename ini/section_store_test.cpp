// The section store: what a file's bytes are written as once changed, how much of
// that text the store takes to be the file's already (a save leaves that part
// alone, so it must never be claimed beyond the first difference), and the
// lookups, whether by scan or by index.
#include "ini/section_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ini/ini_line.h"
#include "iniedit/dialect.h"
#include "iniedit/hashed_string_list.h"
#include "iniedit/string_list.h"
#include "tests/string_sink.h"

namespace iniedit {

namespace {

std::unique_ptr<TSectionStore> Loaded(std::string_view bytes) {
  return TSectionStore::Load(TByteBuffer(bytes));
}

std::string TextOf(const TSectionStore& store, int64_t from = 0,
                   TIniLayout layout = TIniLayout::Normal) {
  TStringSink sink(4);
  store.AppendText(sink, from, layout);
  sink.Finish();
  return sink.Text;
}


size_t CommonPrefix(std::string_view a, std::string_view b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()),
                                           b.begin())
                                 .first -
                             a.begin());
}

TEST(TSectionStoreTest, NormalFormRepeatsTheFileUpToTheFirstDifference) {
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
      {"blanks in the second section", "[a]\nk=v\n\n[b]\nk = v\n\n", "[a]\nk=v\n\n[b]\nk=v\n\n",
       13},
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
      {"a byte-order mark alone", "\xEF\xBB\xBF", "", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto store = Loaded(row.File);
    EXPECT_FALSE(store->Changed());
    const std::string written = TextOf(*store);
    EXPECT_EQ(written, row.Written);
    EXPECT_EQ(store->TextSize(TIniLayout::Normal), static_cast<int64_t>(written.size()));
    EXPECT_EQ(store->UnchangedSize(TIniLayout::Normal), row.Unchanged);
    EXPECT_LE(static_cast<size_t>(row.Unchanged), CommonPrefix(written, row.File));
    for (int64_t from = 0; from <= static_cast<int64_t>(written.size()); ++from) {
      EXPECT_EQ(TextOf(*store, from), written.substr(static_cast<size_t>(from))) << from;
    }
    EXPECT_EQ(TextOf(*store, 0, TIniLayout::Keep), row.File) << "kept";
    EXPECT_EQ(store->UnchangedSize(TIniLayout::Keep), static_cast<int64_t>(row.File.size()));
  }
}

// Each change ends the part taken to be the file's at the first byte it concerns,
// in either layout; the normal form ends it where the file leaves that form too.
TEST(TSectionStoreTest, ChangesEndTheUnchangedPart) {
  const std::string file = "[a]\nk=v\n\n[b]\nk=v\n\n[c]\nx = 1\n\n";
  const struct {
    const char* Name;
    std::function<void(TSectionStore&)> Change;
    int64_t Normal;
    int64_t Kept;
  } rows[] = {
      {"a value", [](TSectionStore& s) { s.SetValue(1, "k", "w"); }, 13, 13},
      {"the same value", [](TSectionStore& s) { s.SetValue(1, "k", "v"); }, 22, 29},
      {"a removed entry", [](TSectionStore& s) { s.RemoveKey(0, "k"); }, 4, 4},
      {"an added entry", [](TSectionStore& s) { s.SetValue(0, "x", "1"); }, 8, 8},
      {"a listed section", [](TSectionStore& s) { s.Entries(1); }, 22, 29},
      {"a listed section changed", [](TSectionStore& s) { s.Entries(1).AppendLine("z=1"); }, 9, 9},
      {"a removed section", [](TSectionStore& s) { s.Remove(1); }, 9, 9},
      {"an added section", [](TSectionStore& s) { s.Append("d"); }, 22, 29},
      {"a change past the normal form", [](TSectionStore& s) { s.SetValue(2, "x", "2"); }, 22, 22},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    auto store = Loaded(file);
    row.Change(*store);
    EXPECT_EQ(store->UnchangedSize(TIniLayout::Normal), row.Normal);
    EXPECT_EQ(store->UnchangedSize(TIniLayout::Keep), row.Kept);
    for (const TIniLayout layout : {TIniLayout::Normal, TIniLayout::Keep}) {
      const std::string text = TextOf(*store, 0, layout);
      EXPECT_LE(static_cast<size_t>(store->UnchangedSize(layout)), CommonPrefix(text, file));
      EXPECT_EQ(store->TextSize(layout), static_cast<int64_t>(text.size()));
    }
  }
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

// A list handed out for a read section and changed since is written, in the kept
// layout, as the changes it stands for, as successive runs making them would
// write them: the lines it kept keep their bytes, and those it added go after the
// line kept before them.
TEST(TSectionStoreTest, ChangedListsKeepTheLayout) {
  const std::string file = "[a]\r\n  k = 1 \r\n; c\r\nx=2\r\n\r\n[b]\r\ny = 3";
  const struct {
    const char* Name;
    std::function<void(TSectionStore&)> Change;
    std::string Kept;
  } rows[] = {
      {"a value set",
       [](TSectionStore& s) {
         s.Entries(0);
         s.SetValue(0, "k", "5");
       },
       "[a]\r\n  k = 5 \r\n; c\r\nx=2\r\n\r\n[b]\r\ny = 3"},
      {"an entry added", [](TSectionStore& s) { s.Entries(0).AppendLine("n=6"); },
       "[a]\r\n  k = 1 \r\n; c\r\nx=2\r\nn=6\r\n\r\n[b]\r\ny = 3"},
      {"an entry added after a last line without a break",
       [](TSectionStore& s) { s.Entries(1).AppendLine("n=6"); },
       "[a]\r\n  k = 1 \r\n; c\r\nx=2\r\n\r\n[b]\r\ny = 3\r\nn=6\r\n"},
      {"the last entry removed",
       [](TSectionStore& s) {
         s.RemoveKey(0, "x");
         s.Entries(0).AppendLine("n=6");
       },
       "[a]\r\n  k = 1 \r\nn=6\r\n; c\r\n\r\n[b]\r\ny = 3"},
      {"a line inserted first",
       [](TSectionStore& s) { s.Entries(0).InsertLineAt(0, "z=0", nullptr); },
       "[a]\r\nz=0\r\n  k = 1 \r\n; c\r\nx=2\r\n\r\n[b]\r\ny = 3"},
      {"a line replaced by a bare line",
       [](TSectionStore& s) { s.Entries(0).ReplaceLineAt(0, "bare"); },
       "[a]\r\nbare\r\n; c\r\nx=2\r\n\r\n[b]\r\ny = 3"},
      {"a change before the list",
       [](TSectionStore& s) {
         s.SetValue(0, "x", "9");
         s.Entries(0).AppendLine("n=6");
       },
       "[a]\r\n  k = 1 \r\n; c\r\nx=9\r\nn=6\r\n\r\n[b]\r\ny = 3"},
      {"every line removed", [](TSectionStore& s) { s.Entries(0).RemoveAllLines(); },
       "[a]\r\n; c\r\n\r\n[b]\r\ny = 3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    auto store = Loaded(file);
    row.Change(*store);
    const std::string kept = TextOf(*store, 0, TIniLayout::Keep);
    EXPECT_EQ(kept, row.Kept);
    EXPECT_EQ(store->TextSize(TIniLayout::Keep), static_cast<int64_t>(kept.size()));
    EXPECT_EQ(TextOf(*Loaded(kept)), TextOf(*store));
  }
}

// Lookups find the last section of a name, by scan at first and by index once
// the scans cost more, and both follow appends and removals. A removed section
// keeps its position.
TEST(TSectionStoreTest, FindsTheLastSectionOfAName) {
  auto store = Loaded("[a]\n\n[b]\n\n[a]\n\n[c]\n\n");
  const auto expectFinds = [&](std::string_view name, int32_t position) {
    for (int lookup = 0; lookup < 20; ++lookup) {
      EXPECT_EQ(store->Find(name), position) << name;
      // Another name in between, so that the section found last is no answer.
      store->Find("other");
    }
  };
  expectFinds("a", 2);
  expectFinds("b", 1);
  expectFinds("missing", -1);
  expectFinds("", -1);
  store->Remove(2);
  EXPECT_FALSE(store->IsLive(2));
  expectFinds("a", 0);
  expectFinds("c", 3);
  EXPECT_EQ(store->Append("a"), 4);
  expectFinds("a", 4);
  EXPECT_EQ(store->Append(""), 5);
  expectFinds("", 5);
  EXPECT_EQ(store->NameAt(4), "a");
  store->Remove(4);
  EXPECT_FALSE(store->IsLive(4));
  expectFinds("a", 0);
  expectFinds("", 5);
}

// Key lookups find the last live entry, whether by scan or, once a run of lookups
// in one section has cost more, by that section's key index, and follow changes.
TEST(TSectionStoreTest, FindsTheLastEntryOfAKey) {
  auto store = Loaded("[a]\nk=1\n; c\n k = 2 \nx=y\n\n[b]\nk=3\n");
  for (int lookup = 0; lookup < 40; ++lookup) {
    EXPECT_EQ(store->ValueOf(0, "k"), "2") << lookup;
    EXPECT_EQ(store->ValueOf(0, "x"), "y") << lookup;
    EXPECT_EQ(store->ValueOf(0, "none"), std::nullopt) << lookup;
  }
  EXPECT_TRUE(store->RemoveKey(0, "k"));
  EXPECT_EQ(store->ValueOf(0, "k"), "1");
  EXPECT_EQ(store->ValueOf(0, "k"), "1");
  EXPECT_TRUE(store->SetValue(0, "k", "4"));
  EXPECT_FALSE(store->SetValue(0, "k", "4"));
  EXPECT_EQ(store->ValueOf(0, "k"), "4");
  EXPECT_TRUE(store->SetValue(0, "n", "5"));
  EXPECT_EQ(store->ValueOf(0, "n"), "5");
  EXPECT_TRUE(store->RemoveKey(0, "k"));
  EXPECT_TRUE(store->RemoveKey(0, "n"));
  EXPECT_FALSE(store->RemoveKey(0, "k"));
  EXPECT_EQ(store->ValueOf(1, "k"), "3");
  // The key index of one section answers for no other.
  EXPECT_EQ(store->ValueOf(1, "k"), "3");
  EXPECT_EQ(store->ValueOf(0, "x"), "y");
  EXPECT_EQ(store->ValueOf(0, "k"), std::nullopt);
  EXPECT_EQ(store->ValueOf(0, "x"), "y");
  EXPECT_EQ(TextOf(*store), "[a]\nx=y\n\n[b]\nk=3\n\n");
  EXPECT_EQ(TextOf(*store, 0, TIniLayout::Keep), "[a]\n; c\nx=y\n\n[b]\nk=3\n");
}

// Where keys ignore case, a run of lookups finds an entry by its key in any case,
// by scan and then by the key index, and follows changes.
TEST(TSectionStoreTest, FindsAnEntryByItsKeyInAnyCase) {
  auto store =
      TSectionStore::Load(TByteBuffer("[a]\nKey = 1\n# c\nOther = 2\nx = y\n\n[b]\nk = 3\n"),
                          GrammarOf(TIniDialect::Python));
  for (int lookup = 0; lookup < 40; ++lookup) {
    EXPECT_EQ(store->ValueOf(0, lookup % 2 ? "KEY" : "kEy"), "1") << lookup;
    EXPECT_EQ(store->ValueOf(0, "oTHER"), "2") << lookup;
    EXPECT_EQ(store->ValueOf(0, "X"), "y") << lookup;
    EXPECT_EQ(store->ValueOf(0, "none"), std::nullopt) << lookup;
  }
  EXPECT_TRUE(store->RemoveKey(0, "KEY"));
  EXPECT_EQ(store->ValueOf(0, "key"), std::nullopt);
  EXPECT_TRUE(store->SetValue(0, "OTHER", "4"));
  EXPECT_EQ(store->ValueOf(0, "other"), "4");
  EXPECT_EQ(store->ValueOf(1, "K"), "3");
  EXPECT_EQ(TextOf(*store, 0, TIniLayout::Keep), "[a]\n# c\nOther = 4\nx = y\n\n[b]\nk = 3\n");
}

// The document as a plain model: the byte-order mark, and the sections in order,
// each a name and its stored lines.
struct TModel {
  struct TSection {
    std::string Name;
    std::vector<std::string> Lines;
  };
  bool Mark = false;
  std::vector<TSection> Sections;

  // The normal form.
  std::string Text() const {
    std::string text = Mark && !Sections.empty() ? std::string(ByteOrderMark) : "";
    for (const TSection& section : Sections) {
      text += "[" + section.Name + "]\n";
      for (const std::string& line : section.Lines) text += line + "\n";
      text += "\n";
    }
    return text;
  }
  // The last section named name, or none.
  TSection* Find(std::string_view name) {
    for (auto section = Sections.rbegin(); section != Sections.rend(); ++section) {
      if (section->Name == name) return &*section;
    }
    return nullptr;
  }
  // The position in section of its last entry with key, or none.
  static std::optional<size_t> LastEntry(const TSection& section, std::string_view key) {
    for (size_t i = section.Lines.size(); i-- > 0;) {
      if (KeyOfLine(section.Lines[i]) == key) return i;
    }
    return std::nullopt;
  }
};

// What text reads as, line by line by the reading rules.
TModel ModelOf(std::string_view text) {
  TModel model;
  model.Mark = text.starts_with(ByteOrderMark);
  text.remove_prefix(ByteOrderMarkSize(text));
  TStringList lines;
  lines.LoadLinesFromText(text);
  for (int32_t i = 0; i < lines.LineCount(); ++i) {
    const TIniLine read = ReadIniLine(lines.LineAt(i));
    if (read.Kind == TIniLineKind::Header) {
      model.Sections.push_back({std::string(read.Text), {}});
    } else if (read.Kind != TIniLineKind::Skipped && !model.Sections.empty()) {
      model.Sections.back().Lines.push_back(
          read.Kind == TIniLineKind::Entry ? std::string(read.Key) + "=" + std::string(read.Value)
                                           : std::string(read.Text));
    }
  }
  return model;
}

// Random loads, sets, removed keys and sections, entry lists handed out (and
// changed), and saves in either layout, from fixed seeds, on the store and on the
// model, compared after every step: the normal form is the model's text; each
// layout's size is its text's, and so is every part of it from a place on; the
// part taken to be the loaded bytes is theirs; the kept layout reads as the normal
// form does, and is what the same steps give when each is a run of its own on the
// text the one before wrote.
TEST(TSectionStoreTest, AgreesWithAModel) {
  const std::vector<std::string> names = {"a", "b", "c", ""};
  const std::vector<std::string> keys = {"k", "x", "", "y"};
  // Values read back as they are set: a value with blanks around it would not,
  // and a later run would see another value than the document does.
  const std::vector<std::string> values = {"1", "2", "", "v w"};
  const std::vector<std::string> pieces = {
      "[a]", "[ b ]", "[]", "k=1", " k = 2 ", "x=", "x = ", "bare", ";c", "", "  ", "=v", "[c"};
  const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
      return from[random() % from.size()];
    };
    const auto randomText = [&] {
      std::string text = random() % 4 == 0 ? std::string(ByteOrderMark) : "";
      const std::string& lineBreak = pick(breaks);
      for (int lines = static_cast<int>(random() % 12); lines > 0; --lines) {
        // Drawn one at a time: the order of the operands of + is the compiler's.
        const std::string& piece = pick(pieces);
        text += piece + (random() % 8 == 0 ? pick(breaks) : lineBreak);
      }
      if (random() % 3 == 0) text += pick(pieces);
      return text;
    };
    std::string loaded = randomText();
    auto store = Loaded(loaded);
    TModel model = ModelOf(loaded);
    std::unique_ptr<TSectionStore> runs;
    for (int step = 0; step < 40; ++step) {
      const std::string name = pick(names);
      const std::string key = pick(keys);
      const std::string value = pick(values);
      const auto kind = static_cast<uint32_t>(random() % 10);
      // The same step as a run of its own, on what the last one wrote.
      const std::string before = TextOf(runs ? *runs : *store, 0, TIniLayout::Keep);
      runs = Loaded(before);
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " kind " +
                   std::to_string(kind) + " [" + name + "] " + key + "=" + value + " on " +
                   ::testing::PrintToString(before));
      const auto apply = [&](TSectionStore& target, bool onModel) {
        int32_t position = target.Find(name);
        TModel::TSection* section = onModel ? model.Find(name) : nullptr;
        if (kind <= 3) {
          if (position < 0) position = target.Append(name);
          target.SetValue(position, key, value);
          if (!onModel) return;
          if (!section) section = &model.Sections.emplace_back(TModel::TSection{name, {}});
          const auto at = TModel::LastEntry(*section, key);
          if (at) {
            section->Lines[*at] = key + "=" + value;
          } else {
            section->Lines.push_back(key + "=" + value);
          }
        } else if (kind <= 5) {
          if (position >= 0) target.RemoveKey(position, key);
          if (!section) return;
          if (const auto at = TModel::LastEntry(*section, key)) {
            section->Lines.erase(section->Lines.begin() + static_cast<ptrdiff_t>(*at));
          }
        } else if (kind == 6) {
          if (position >= 0) target.Remove(position);
          if (section)
            model.Sections.erase(model.Sections.begin() + (section - model.Sections.data()));
        } else if (kind == 7) {
          if (position < 0) return;
          THashedStringList& list = target.Entries(position);
          if (value.empty()) return;
          list.AppendLine(key + "=" + value);
          if (section) section->Lines.push_back(key + "=" + value);
        } else if (kind == 8 && step % 5 == 0) {
          target.RemoveAll();
          if (onModel) model.Sections.clear();
        }
      };
      if (kind == 9) {
        // A save: what it wrote is the next load.
        loaded = TextOf(*store, 0, random() % 2 ? TIniLayout::Keep : TIniLayout::Normal);
        store = Loaded(loaded);
        runs.reset();
        EXPECT_EQ(ModelOf(loaded).Text(), ModelOf(model.Text()).Text());
        model = ModelOf(loaded);
      } else {
        apply(*store, true);
        apply(*runs, false);
      }
      const std::string normal = TextOf(*store);
      const std::string kept = TextOf(*store, 0, TIniLayout::Keep);
      ASSERT_EQ(normal, model.Text());
      EXPECT_EQ(ModelOf(kept).Text(), ModelOf(normal).Text());
      if (runs) {
        EXPECT_EQ(kept, TextOf(*runs, 0, TIniLayout::Keep));
      }
      for (const TIniLayout layout : {TIniLayout::Normal, TIniLayout::Keep}) {
        const std::string& text = layout == TIniLayout::Normal ? normal : kept;
        EXPECT_EQ(store->TextSize(layout), static_cast<int64_t>(text.size()));
        EXPECT_LE(static_cast<size_t>(store->UnchangedSize(layout)), CommonPrefix(text, loaded));
        const size_t from = random() % (text.size() + 1);
        EXPECT_EQ(TextOf(*store, static_cast<int64_t>(from), layout), text.substr(from));
      }
      for (const std::string& wanted : names) {
        TModel::TSection* section = model.Find(wanted);
        const int32_t position = store->Find(wanted);
        ASSERT_EQ(position >= 0, section != nullptr) << wanted;
        if (!section) continue;
        for (const std::string& wantedKey : keys) {
          const auto at = TModel::LastEntry(*section, wantedKey);
          const std::optional<std::string_view> found = store->ValueOf(position, wantedKey);
          EXPECT_EQ(found.has_value(), at.has_value()) << wanted << " " << wantedKey;
          if (at && found) {
            EXPECT_EQ(*found, section->Lines[*at].substr(wantedKey.size() + 1));
          }
        }
      }
    }
  }
}

}  // namespace

}  // namespace iniedit
