#include "iniedit/string_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace iniedit {

namespace {
using TChain = std::vector<std::pair<std::string, int32_t>>;

// The items of one chain from its head: key and line number of each.
TChain ChainAt(const TStringHash& table, size_t slot) {
  TChain chain;
  for (const THashItem* item = table.Slots()[slot]; item != nullptr; item = item->NextItem) {
    chain.emplace_back(item->KeyText(), item->LineNumber);
  }
  return chain;
}

// The slots that head a chain.
std::vector<size_t> FilledSlots(const TStringHash& table) {
  std::vector<size_t> filled;
  for (size_t slot = 0; slot < table.Slots().size(); ++slot) {
    if (table.Slots()[slot] != nullptr) filled.push_back(slot);
  }
  return filled;
}

TEST(TStringHashTest, HashText) {
  const struct {
    const char* Name;
    std::string Text;
    uint32_t Hash;
  } rows[] = {
      {"empty text", "", 0},
      {"abc", "abc", 0x7FB},
      {"a word", "Main", 0x149A},
      {"a byte from 0x80 up counts as unsigned", "\xFF", 0xFF},
      {"each byte rotates the earlier ones by 2", "\x80\x01", 0x201},
      {"bits leaving at the top come back at the bottom",
       std::string("\xC0") + std::string(15, '\0'), 0x30},
  };
  const TStringHash table(256);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(table.HashText(row.Text), row.Hash);
  }
}

TEST(TStringHashTest, AddKeyPlacesTheItemInItsSlot) {
  TStringHash table(256);
  EXPECT_EQ(table.Slots().size(), 256u);
  EXPECT_EQ(FilledSlots(table), std::vector<size_t>{});

  table.AddKey("abc", 7);

  EXPECT_EQ(FilledSlots(table), std::vector<size_t>{251});
  EXPECT_EQ(ChainAt(table, 251), (TChain{{"abc", 7}}));
}

// One slot puts every key into the same chain, so the walk has to tell keys apart by
// their text and stop at the newest of equal ones.
TEST(TStringHashTest, ChainKeepsTheNewestItemAtTheHead) {
  TStringHash table(1);
  table.AddKey("x", 0);
  table.AddKey("y", 1);
  table.AddKey("x", 2);
  table.AddKey("", 3);

  EXPECT_EQ(ChainAt(table, 0), (TChain{{"", 3}, {"x", 2}, {"y", 1}, {"x", 0}}));
  const struct {
    const char* Key;
    int32_t LineNumber;
  } lookups[] = {{"x", 2}, {"y", 1}, {"", 3}, {"xx", -1}, {"X", -1}, {"z", -1}};
  for (const auto& lookup : lookups) {
    SCOPED_TRACE(lookup.Key);
    EXPECT_EQ(table.LookUpKey(lookup.Key), lookup.LineNumber);
  }
}

TEST(TStringHashTest, RemoveAllKeysEmptiesEverySlot) {
  TStringHash table(256);
  table.AddKey("abc", 0);
  table.AddKey("Main", 1);

  table.RemoveAllKeys();

  EXPECT_EQ(table.Slots().size(), 256u);
  EXPECT_EQ(FilledSlots(table), std::vector<size_t>{});
  EXPECT_EQ(table.LookUpKey("abc"), -1);
  table.AddKey("Main", 5);
  EXPECT_EQ(FilledSlots(table), std::vector<size_t>{0x9A});
  EXPECT_EQ(ChainAt(table, 0x9A), (TChain{{"Main", 5}}));
}

// Keys of every length, some longer than a whole storage block, keep their bytes
// and line numbers however many are added, before and after the table is emptied.
TEST(TStringHashTest, KeepsManyKeysOfMixedLengths) {
  std::vector<std::string> keys;
  for (int32_t i = 0; i < 5000; ++i) {
    std::string key = std::to_string(i);
    key.append(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
    keys.push_back(std::move(key));
  }
  keys.emplace_back(200000, '\x80');
  TStringHash table(256);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    table.RemoveAllKeys();
    for (size_t i = 0; i < keys.size(); ++i) table.AddKey(keys[i], static_cast<int32_t>(i));
    size_t found = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (table.LookUpKey(keys[i]) == static_cast<int32_t>(i)) ++found;
    }
    EXPECT_EQ(found, keys.size());
  }
}

// The table chooses slots through HashText, so a derived table's hash decides.
TEST(TStringHashTest, UsesTheOverriddenHash) {
  class TZeroHash : public TStringHash {
   public:
    TZeroHash() : TStringHash(256) {}
    uint32_t HashText(std::string_view) const override { return 0; }
  };
  TZeroHash table;
  table.AddKey("abc", 4);
  table.AddKey("Main", 6);

  EXPECT_EQ(FilledSlots(table), std::vector<size_t>{0});
  EXPECT_EQ(ChainAt(table, 0), (TChain{{"Main", 6}, {"abc", 4}}));
  EXPECT_EQ(table.LookUpKey("abc"), 4);
}
}  // namespace

}  // namespace iniedit
