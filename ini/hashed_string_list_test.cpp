#include "iniedit/hashed_string_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <clocale>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace iniedit {

namespace {
using TItems = std::vector<std::pair<std::string, int32_t>>;

// Every item of a table, ordered by line number: what the index maps.
TItems ItemsOf(const TStringHash& table) {
  TItems items;
  for (const THashItem* head : table.Slots()) {
    for (const THashItem* item = head; item != nullptr; item = item->NextItem) {
      items.emplace_back(item->KeyText(), item->LineNumber);
    }
  }
  std::sort(items.begin(), items.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  return items;
}

void AppendLines(THashedStringList& list, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) list.AppendLine(line);
}

// The lookup rule by plain scan: the last line whose whole text, or whose key (the
// text before its first "="), equals wanted.
int32_t ScanForLine(const TStrings& list, std::string_view wanted) {
  for (int32_t i = list.LineCount() - 1; i >= 0; --i) {
    if (list.LineAt(i) == wanted) return i;
  }
  return -1;
}

int32_t ScanForKey(const TStrings& list, std::string_view wanted) {
  for (int32_t i = list.LineCount() - 1; i >= 0; --i) {
    const std::string_view line = list.LineAt(i);
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && line.substr(0, equals) == wanted) return i;
  }
  return -1;
}

// Runs the process under another locale for its lifetime.
class TLocaleScope {
 public:
  explicit TLocaleScope(const char* name) : Saved(std::setlocale(LC_ALL, nullptr)) {
    Active = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~TLocaleScope() { std::setlocale(LC_ALL, Saved.c_str()); }
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

  bool Active;

 private:
  std::string Saved;
};

// Each row looks up Wanted both ways in a list with MatchCase set. A row with a
// Change looks up first, so that both indexes are fresh, then makes the change:
// the result must reflect it.
TEST(THashedStringListTest, Lookups) {
  using TChange = std::function<void(THashedStringList&)>;
  const struct {
    const char* Name;
    std::vector<std::string> Lines;
    TChange Change;
    std::string Wanted;
    int32_t LinePosition;
    int32_t KeyPosition;
  } rows[] = {
      {"empty list", {}, nullptr, "a", -1, -1},
      {"last of equal keys", {"a=1", "b=2", "a=3"}, nullptr, "a", -1, 2},
      {"earlier key after removing the last",
       {"a=1", "b=2", "a=3"},
       [](THashedStringList& list) { list.RemoveLineAt(2); },
       "a",
       -1,
       0},
      {"last of equal lines", {"x", "y", "x"}, nullptr, "x", 2, -1},
      {"empty key", {"=x", "b=1"}, nullptr, "", -1, 0},
      {"lone = has the empty key", {"=x", "="}, nullptr, "", -1, 1},
      {"line without = has no key", {"a", "a=1", "a"}, nullptr, "a", 2, 1},
      {"key ends at the first =", {"x=y=z"}, nullptr, "x", -1, 0},
      {"name holding = never matches a key", {"x=y=z"}, nullptr, "x=y", -1, -1},
      {"whole line holding =", {"x=y=z"}, nullptr, "x=y=z", 0, -1},
      {"key not trimmed", {"a =1"}, nullptr, "a", -1, -1},
      {"key with its blank", {"a =1"}, nullptr, "a ", -1, 0},
      {"case counts, exact", {"Name=1", "name=2"}, nullptr, "name", -1, 1},
      {"case counts, other case", {"Name=1", "name=2"}, nullptr, "NAME", -1, -1},
      {"bytes from 0x80 up", {"\xC3\xA4=1", "\xC3\x84=2"}, nullptr, "\xC3\xA4", -1, 0},
      {"last empty line", {"a", "", "b", ""}, nullptr, "", 3, -1},
      {"no empty line", {"a", "b"}, nullptr, "", -1, -1},
      {"appended after an equal line",
       {"x=1", "y"},
       [](THashedStringList& list) { list.AppendLine("x=1"); },
       "x=1",
       2,
       -1},
      {"appended key after an equal key",
       {"x=1", "y"},
       [](THashedStringList& list) { list.AppendLine("x=2"); },
       "x",
       -1,
       2},
      {"inserted line moves the others",
       {"x", "x=1"},
       [](THashedStringList& list) { list.InsertLineAt(0, "z", nullptr); },
       "x",
       1,
       2},
      {"replaced line takes its new text",
       {"a=1", "b=2"},
       [](THashedStringList& list) { list.ReplaceLineAt(1, "a=3"); },
       "a",
       -1,
       1},
      {"replaced line loses its old text",
       {"a=1", "b=2"},
       [](THashedStringList& list) { list.ReplaceLineAt(1, "a=3"); },
       "b=2",
       -1,
       -1},
      {"all lines removed",
       {"a", "a=1"},
       [](THashedStringList& list) { list.RemoveAllLines(); },
       "a",
       -1,
       -1},
      {"all lines removed from an empty list",
       {},
       [](THashedStringList& list) { list.RemoveAllLines(); },
       "",
       -1,
       -1},
      {"lines replaced by a text",
       {"a=1"},
       [](THashedStringList& list) { list.SplitTextIntoLines("b=2\r\na=3\n"); },
       "a",
       -1,
       1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    THashedStringList list;
    list.SetMatchCase(true);
    AppendLines(list, row.Lines);
    if (row.Change) {
      list.IndexOfLine(row.Wanted);
      list.IndexOfKey(row.Wanted);
      row.Change(list);
    }
    EXPECT_EQ(list.IndexOfLine(row.Wanted), row.LinePosition);
    EXPECT_EQ(list.IndexOfKey(row.Wanted), row.KeyPosition);
  }
}

// An index is absent until asked for and fresh after a lookup of its kind. An
// append leaves it fresh, the next lookup adding the new line; a replacement that
// keeps the key leaves the key index fresh; any other change makes it stale
// (keeping its items) until the next lookup of its kind.
TEST(THashedStringListTest, IndexLifecycle) {
  THashedStringList list;
  list.SetMatchCase(true);
  list.AppendLine("a=1");
  EXPECT_EQ(list.LineIndex(), nullptr);
  EXPECT_EQ(list.KeyIndex(), nullptr);
  EXPECT_FALSE(list.LineIndexFresh());
  EXPECT_FALSE(list.KeyIndexFresh());

  EXPECT_EQ(list.IndexOfKey("a"), 0);
  ASSERT_NE(list.KeyIndex(), nullptr);
  EXPECT_TRUE(list.KeyIndexFresh());
  EXPECT_EQ(ItemsOf(*list.KeyIndex()), (TItems{{"a", 0}}));
  EXPECT_EQ(list.LineIndex(), nullptr);

  list.AppendLine("b");
  EXPECT_TRUE(list.KeyIndexFresh());
  EXPECT_EQ(ItemsOf(*list.KeyIndex()), (TItems{{"a", 0}}));

  EXPECT_EQ(list.IndexOfLine("b"), 1);
  EXPECT_TRUE(list.LineIndexFresh());
  EXPECT_EQ(ItemsOf(*list.LineIndex()), (TItems{{"a=1", 0}, {"b", 1}}));
  list.AppendLine("a=0");
  EXPECT_EQ(list.IndexOfKey("a"), 2);
  EXPECT_EQ(ItemsOf(*list.KeyIndex()), (TItems{{"a", 0}, {"a", 2}}));

  list.ReplaceLineAt(2, "a=2");
  EXPECT_TRUE(list.KeyIndexFresh());
  EXPECT_FALSE(list.LineIndexFresh());
  EXPECT_EQ(list.IndexOfLine("a=2"), 2);
  list.ReplaceLineAt(1, "b=1");
  EXPECT_FALSE(list.KeyIndexFresh());
  EXPECT_FALSE(list.LineIndexFresh());
  EXPECT_EQ(list.IndexOfKey("b"), 1);

  // Inside an update bracket an append still leaves the indexes fresh, and the
  // close of the bracket makes them stale.
  list.OpenUpdate();
  list.AppendLine("a=3");
  EXPECT_EQ(list.IndexOfKey("a"), 3);
  EXPECT_EQ(ItemsOf(*list.KeyIndex()), (TItems{{"a", 0}, {"b", 1}, {"a", 2}, {"a", 3}}));
  EXPECT_TRUE(list.KeyIndexFresh());
  list.CloseUpdate();
  EXPECT_FALSE(list.KeyIndexFresh());
  EXPECT_FALSE(list.LineIndexFresh());

  EXPECT_EQ(list.IndexOfKey("a"), 3);
  EXPECT_EQ(list.IndexOfLine("a=2"), 2);
  list.RemoveAllLines();
  EXPECT_FALSE(list.KeyIndexFresh());
  EXPECT_FALSE(list.LineIndexFresh());

  EXPECT_EQ(list.IndexOfKey("a"), -1);
  EXPECT_EQ(list.IndexOfLine("a=2"), -1);
  EXPECT_EQ(list.KeyIndex()->Slots().size(), 256u);
  EXPECT_EQ(ItemsOf(*list.KeyIndex()), TItems{});
  EXPECT_EQ(ItemsOf(*list.LineIndex()), TItems{});
  list.RemoveAllLines();
  EXPECT_TRUE(list.KeyIndexFresh());
  EXPECT_TRUE(list.LineIndexFresh());
}

// Without MatchCase both sides are upper-cased through the locale's character set;
// text that the set cannot carry compares exactly as it stands.
TEST(THashedStringListTest, LookupsIgnoringCase) {
  const TLocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.Active);
  THashedStringList list;
  AppendLines(list, {"Größe=1", "größe=2", "Name=x", "a\xFF=3", "ß"});
  const struct {
    const char* Wanted;
    int32_t LinePosition;
    int32_t KeyPosition;
  } rows[] = {
      {"gRÖßE", -1, 1}, {"GRÖSSE", -1, -1}, {"name", -1, 2},    {"NAME=X", 2, -1},
      {"a\xFF", -1, 3}, {"A\xFF", -1, -1},  {"a\xFF=3", 3, -1}, {"ß", 4, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Wanted);
    EXPECT_EQ(list.IndexOfLine(row.Wanted), row.LinePosition);
    EXPECT_EQ(list.IndexOfKey(row.Wanted), row.KeyPosition);
  }
  EXPECT_EQ(ItemsOf(*list.KeyIndex()),
            (TItems{{"GRÖßE", 0}, {"GRÖßE", 1}, {"NAME", 2}, {"a\xFF", 3}}));
}

// Indexes built under one locale's character set do not answer under another: the
// same list, unchanged, finds a non-ASCII key in other case only once the locale can
// upper-case it.
TEST(THashedStringListTest, LocaleChangedAfterALookup) {
  THashedStringList list;
  AppendLines(list, {"Größe=1", "größe=2"});
  {
    const TLocaleScope locale("C");
    ASSERT_TRUE(locale.Active);
    EXPECT_EQ(list.IndexOfKey("gRÖßE"), -1);
    EXPECT_EQ(list.IndexOfLine("GRÖßE=2"), -1);
  }
  const TLocaleScope locale("C.UTF-8");
  ASSERT_TRUE(locale.Active);
  EXPECT_EQ(list.IndexOfKey("gRÖßE"), 1);
  EXPECT_EQ(list.IndexOfLine("GRÖßE=2"), 1);
}

// An index built under one MatchCase setting does not answer under the other.
TEST(THashedStringListTest, MatchCaseChangedAfterALookup) {
  THashedStringList list;
  list.AppendLine("Name=1");
  EXPECT_EQ(list.IndexOfKey("NAME"), 0);
  EXPECT_EQ(list.IndexOfLine("name=1"), 0);

  list.SetMatchCase(true);

  EXPECT_EQ(list.IndexOfKey("NAME"), -1);
  EXPECT_EQ(list.IndexOfKey("Name"), 0);
  EXPECT_EQ(list.IndexOfLine("name=1"), -1);
  EXPECT_EQ(list.IndexOfLine("Name=1"), 0);
}

// Random lists under random changes, from a fixed seed: after every few changes,
// both lookups give what a plain scan gives for every short text over a small
// alphabet, so that equal lines, equal keys and colliding slots are common.
// A list that grows far past its first 256 slots gets a larger index as it grows,
// whose hash spreads names that differ in a few digits: with 256 slots of the
// table's own hash, such keys share a few thousand chains, and adding them one
// lookup at a time was quadratic.
TEST(THashedStringListTest, AnIndexGrowsWithAppendedLines) {
  THashedStringList list;
  list.SetMatchCase(true);
  constexpr int32_t Lines = 5000;
  const auto keyOf = [](int32_t i) { return std::string("k").append(std::to_string(i)); };
  for (int32_t i = 0; i < Lines; ++i) {
    const std::string key = keyOf(i);
    EXPECT_EQ(list.IndexOfKey(key), -1);
    list.AppendLine(key + "=v");
  }
  EXPECT_EQ(list.IndexOfKey("k0"), 0);
  ASSERT_TRUE(list.KeyIndexFresh());
  EXPECT_GE(list.KeyIndex()->Slots().size(), static_cast<size_t>(Lines) / 2);
  size_t longest = 0;
  for (const THashItem* head : list.KeyIndex()->Slots()) {
    size_t length = 0;
    for (const THashItem* item = head; item != nullptr; item = item->NextItem) ++length;
    longest = std::max(longest, length);
  }
  EXPECT_LE(longest, 16u);
  for (int32_t i = 0; i < Lines; ++i) EXPECT_EQ(list.IndexOfKey(keyOf(i)), i);
}

TEST(THashedStringListTest, AgreesWithAPlainScan) {
  constexpr std::string_view Alphabet = "ab= ";
  std::vector<std::string> texts{""};
  for (size_t begin = 0, length = 1; length <= 3; ++length) {
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i) {
      for (const char c : Alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  std::mt19937 random(20240605);
  const auto below = [&random](size_t n) { return static_cast<int32_t>(random() % n); };
  const auto randomText = [&] { return texts[static_cast<size_t>(below(texts.size()))]; };

  THashedStringList list;
  list.SetMatchCase(true);
  size_t mismatches = 0;
  for (int round = 0; round < 400; ++round) {
    for (int32_t change = below(3); change >= 0; --change) {
      const int32_t count = list.LineCount();
      switch (below(count == 0 ? 2 : 7)) {
        case 0:
          list.AppendLine(randomText());
          break;
        case 1:
          list.InsertLineAt(below(static_cast<size_t>(count) + 1), randomText(), nullptr);
          break;
        case 2:
          list.ReplaceLineAt(below(static_cast<size_t>(count)), randomText());
          break;
        case 3:
        case 4:
          list.RemoveLineAt(below(static_cast<size_t>(count)));
          break;
        case 5:
          list.SplitTextIntoLines(randomText() + "\n" + randomText() + "\n" + randomText());
          break;
        default:
          if (below(4) == 0) list.RemoveAllLines();
          break;
      }
    }
    for (const std::string& wanted : texts) {
      if (list.IndexOfLine(wanted) != ScanForLine(list, wanted)) ++mismatches;
      if (list.IndexOfKey(wanted) != ScanForKey(list, wanted)) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}
}  // namespace

}  // namespace iniedit
